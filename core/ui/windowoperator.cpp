/*
 * Carries out the operator interface with the program's dialogs. Messages, questions and file
 * choices pass straight to a dialog function. A long operation goes through the shared progress
 * window: BeginProgress sets BusyFlag and disables the guarded widgets, KeepGoing tells the caller
 * whether to go on, and EndProgress clears the flag. The widgets come back at once or, while the
 * progress window is still visible, when it closes.
 */
#include "core/ui/windowoperator.h"

#include "core/messagepump.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/filedialogs.h"
#include "core/texthelpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TWindowOperator::TWindowOperator(QWidget *parent) : m_parent(parent)
{
}

TWindowOperator::~TWindowOperator()
{
    // The close handler captures this but hangs on FrmProcess, so left connected it could run
    // after this object is gone.
    QObject::disconnect(m_releaseOnClose);
}

void TWindowOperator::SetGuardedWidgets(const QList<QWidget *> &widgets)
{
    m_guarded.clear();
    for (QWidget *w : widgets)
        if (w)
            m_guarded << w;
}

void TWindowOperator::Inform(const QString &caption, const QString &text, InfoPicture picture)
{
    ShowInfo(caption, text, int(picture));
}

SureAnswer TWindowOperator::AskSure(const QString &caption, const QString &text, const QString &checkBoxText)
{
    return ShowSure(caption, text, !checkBoxText.isEmpty(), checkBoxText);
}

QString TWindowOperator::ChooseOpenFile(const QString &caption, const QString &filter, const QString &startPath)
{
    return ::ChooseFile(m_parent, FileChoice::Open, caption, startPath, QtFileFilter(filter));
}

QString TWindowOperator::ChooseSaveFile(const QString &caption, const QString &filter, const QString &startPath)
{
    return ::ChooseFile(m_parent, FileChoice::Save, caption, startPath, QtFileFilter(filter));
}

QString TWindowOperator::ChooseFolder(const QString &caption, const QString &startPath)
{
    return ::ChooseFile(m_parent, FileChoice::Folder, caption, startPath);
}

void TWindowOperator::BeginProgress(const QString &title, int itemCount, ProgressStop stop)
{
    // A handler left by an earlier operation, whose window is still open, would enable the widgets
    // in the middle of this one.
    QObject::disconnect(m_releaseOnClose);
    BusyFlag = true;
    SetBusy(true);
    // Without the progress window the operation still counts as busy; the progress calls then do
    // nothing.
    if (!FrmProcess)
        return;
    FrmProcess->Memo1->clear();
    FrmProcess->Label1->clear();
    FrmProcess->setGauge(0, itemCount);
    FrmProcess->ShowOperation(title, stop == ProgressStop::Offered);
}

void TWindowOperator::ProgressLabel(const QString &text)
{
    if (FrmProcess)
        FrmProcess->Label1->setText(text);
}

void TWindowOperator::ProgressLine(const QString &line)
{
    if (FrmProcess)
        FrmProcess->addLine(line);
}

void TWindowOperator::SetProgress(int position, int maximum)
{
    if (FrmProcess)
        FrmProcess->setGauge(position, maximum);
}

void TWindowOperator::StepProgress()
{
    if (FrmProcess)
        FrmProcess->stepGauge();
}

bool TWindowOperator::KeepGoing()
{
    // Waiting events are handled first, so a BusyFlag cleared by one of them is seen in this same
    // call.
    ProcessMessages();
    return BusyFlag;
}

void TWindowOperator::EndProgress(const QString &finishedText)
{
    if (FrmProcess) {
        if (!finishedText.isEmpty()) {
            FrmProcess->FinishOperation(finishedText);
        } else {
            FrmProcess->S_Stop->setEnabled(false);
            FrmProcess->S_Exit->setEnabled(true);
        }
    }
    BusyFlag = false;
    // The ribbon and the panels come back when the operator closes the window with the log: an
    // operation started while it is open would take the window over and wipe the log he reads.
    if (FrmProcess && FrmProcess->isVisible()) {
        m_releaseOnClose = QObject::connect(FrmProcess, &QDialog::finished, FrmProcess, [this] {
            // The handler works once: a later closing of the window must not release widgets held
            // by another operation.
            QObject::disconnect(m_releaseOnClose);
            SetBusy(false);
        });
        return;
    }
    SetBusy(false);
}

void TWindowOperator::CloseProgress()
{
    if (FrmProcess)
        FrmProcess->close();
}

void TWindowOperator::SetBusy(bool busy)
{
    for (const QPointer<QWidget> &w : m_guarded)
        if (w)
            w->setEnabled(!busy);
}
