/*
 * Shows how far a long operation has come and lets the operator stop it. The operation and the
 * window meet in BusyFlag: BeginOperation sets it, the stop button clears it, NextItem tests it
 * and EndOperation reads it once more to choose the closing text. All of this runs on the
 * operation's own call stack, so the window repaints itself explicitly and takes clicks only while
 * NextItem handles events. Operations that keep BusyFlag themselves use ShowOperation,
 * FinishOperation and the gauge methods instead.
 */
#include "core/ui/TFrmProcess.h"

#include <algorithm>

#include "core/messagepump.h"
#include "core/ui/formtranslation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>

TFrmProcess *FrmProcess = nullptr;

TFrmProcess::TFrmProcess(QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmProcess"), QStringLiteral("操作进度"), QSize(519, 353), false, parent)
{
    // Kept before an operation can rename the window; FormShow compares against it to tell an
    // operation's title from the window's own.
    m_ownCaption = windowTitle();
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    SetCentredOnScreen(true);

    Label1 = new QLabel(QStringLiteral("当前进度..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setProperty("tag", 1); // shows the operation's own step texts
    Label1->move(16, 43);
    Label1->resize(480, 16);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(16, 62, 320, 20);
    Gauge1->setRange(0, 0);
    Gauge1->setMaximum(100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #8c9db5; background: white; }"
                                         "QProgressBar::chunk { background: #1f5fbf; }"));

    S_Stop = AddButton(QStringLiteral("S_Stop"), QStringLiteral("停止(&S)"), QRect(346, 59, 75, 24));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QStringLiteral("关闭(&C)"), QRect(426, 59, 75, 24));
    S_Exit->setEnabled(false);
    // No default button: Return typed into the window neither stops the run nor closes the window.
    for (QPushButton *button : {S_Stop, S_Exit}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(16, 96, 486, 243);

    // Stop only asks: the running loop notices the cleared flag at its next item.
    connect(S_Stop, &QPushButton::clicked, this, [] { BusyFlag = false; });
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::accept);
}

// Replaces the earlier list. The entries are QPointers, so a widget destroyed in the meantime
// reads as null and SetGuardedEnabled skips it.
void TFrmProcess::SetGuardedWidgets(const QList<QWidget *> &widgets)
{
    m_guarded.clear();
    for (QWidget *widget : widgets)
        m_guarded << widget;
}

void TFrmProcess::SetGuardedEnabled(bool enabled)
{
    for (const QPointer<QWidget> &widget : m_guarded) {
        if (widget)
            widget->setEnabled(enabled);
    }
}

void TFrmProcess::AddLog(const QString &text)
{
    Memo1->appendPlainText(QTime::currentTime().toString(QStringLiteral("[HH:mm:ss]")) + text);
}

void TFrmProcess::addLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TFrmProcess::setGauge(int position, int maximum)
{
    // The maximum goes first because QProgressBar ignores a value outside its range. Position 12
    // of 10 shows as 10; a negative maximum becomes 0, which also keeps the bounds of the clamp in
    // order.
    Gauge1->setMaximum(std::max(0, maximum));
    Gauge1->setValue(std::clamp(position, 0, std::max(0, maximum)));
    Gauge1->repaint();
}

void TFrmProcess::stepGauge()
{
    if (Gauge1->value() < Gauge1->maximum())
        Gauge1->setValue(Gauge1->value() + 1);
    Gauge1->repaint();
}

void TFrmProcess::ShowOperation(const QString &title, bool stoppable)
{
    // The title must be set before show(), since FormShow keeps the title it finds.
    setWindowTitle(title);
    InitCaptionBar(this, L_Caption, I_Caption);
    S_Stop->setEnabled(stoppable);
    S_Exit->setEnabled(false);
    show();
    raise();
    repaint();
}

void TFrmProcess::BeginOperation(const QString &title, const QString &firstStep, int itemCount)
{
    BusyFlag = true;
    SetGuardedEnabled(false);
    Label1->setText(firstStep);
    // At least 1, because Qt draws a range of 0 to 0 as a busy indicator rather than an empty bar.
    Gauge1->setMaximum(qMax(itemCount, 1));
    Gauge1->setValue(0);
    ShowOperation(title);
    AddLog(title);
}

bool TFrmProcess::NextItem(const QString &itemText)
{
    // Events come before the test, so a click on Stop made during the last item ends the run here
    // and not one item later.
    ProcessMessages();
    if (!BusyFlag)
        return false;
    Label1->setText(itemText);
    // Counts the item about to start: with three items the calls show 1, 2 and 3, and a further
    // call stays at 3.
    Gauge1->setValue(qMin(Gauge1->value() + 1, Gauge1->maximum()));
    repaint();
    return true;
}

void TFrmProcess::FinishOperation(const QString &text)
{
    Label1->setText(text);
    AddLog(text);
    S_Stop->setEnabled(false);
    S_Exit->setEnabled(true);
}

void TFrmProcess::EndOperation(const QString &finishedText, const QString &stoppedText)
{
    // BusyFlag still tells here whether Stop was pressed, so it is cleared only after the text is
    // chosen.
    FinishOperation(BusyFlag ? finishedText : stoppedText);
    BusyFlag = false;
    SetGuardedEnabled(true);
}

// QDialog's accept and reject both end here, so the reset happens whichever way the window closes.
void TFrmProcess::done(int result)
{
    // Ready for the next operation.
    S_Stop->setEnabled(true);
    S_Exit->setEnabled(false);
    Memo1->clear();
    TCaptionDialog::done(result);
}

void TFrmProcess::FormShow()
{
    // The caption is the running operation's title, set before the window shows; without one the
    // window's own caption in the current language.
    const QString title = windowTitle();
    // Translating can replace the caption, so the title was read first and is put back if an
    // operation had set it. Otherwise the translated caption becomes the new one to compare with.
    TranslateForm(this);
    if (title != m_ownCaption)
        setWindowTitle(title);
    else
        m_ownCaption = windowTitle();
    InitCaptionBar(this, L_Caption, I_Caption);
}

bool TFrmProcess::FormKeyDown(QKeyEvent *event)
{
    // No key closes the window: the operator reads the log and closes it with S_Exit.
    return event->key() == Qt::Key_Escape;
}

void TFrmProcess::resizeEvent(QResizeEvent *event)
{
    // Keeps the constructor's margins: at 519 by 353 this gives 486 by 243, the size set there.
    Memo1->setGeometry(16, 96, width() - 33, height() - 110);
    TCaptionDialog::resizeEvent(event);
}
