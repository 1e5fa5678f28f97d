#pragma once
// The operator interface of the program's windows: messages in the information box, questions in the
// confirmation box, files in the file dialogs, long operations in the progress window (FrmProcess),
// and the busy state on the ribbon and the work panels. The main window owns the one instance and
// hands it to the logic it starts.
#include "core/operatorinterface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class TWindowOperator : public OperatorInterface
{
public:
    explicit TWindowOperator(QWidget *parent = nullptr);
    ~TWindowOperator() override;

    // The controls disabled while the operator is busy (the ribbon and the work panels).
    void SetGuardedWidgets(const QList<QWidget *> &widgets);

    void Inform(const QString &caption, const QString &text, InfoPicture picture = InfoPicture::Information) override;
    SureAnswer AskSure(const QString &caption, const QString &text, const QString &checkBoxText = {}) override;
    QString ChooseOpenFile(const QString &caption, const QString &filter, const QString &startPath = {}) override;
    QString ChooseSaveFile(const QString &caption, const QString &filter, const QString &startPath = {}) override;
    QString ChooseFolder(const QString &caption, const QString &startPath = {}) override;
    void BeginProgress(const QString &title, int itemCount = 0, ProgressStop stop = ProgressStop::Offered) override;
    void ProgressLabel(const QString &text) override;
    void ProgressLine(const QString &line) override;
    void SetProgress(int position, int maximum) override;
    void StepProgress() override;
    bool KeepGoing() override;
    void EndProgress(const QString &finishedText = {}) override;
    void CloseProgress() override;
    void SetBusy(bool busy) override;

private:
    QPointer<QWidget> m_parent;
    QList<QPointer<QWidget>> m_guarded;
    QMetaObject::Connection m_releaseOnClose; // the guarded controls wait for the progress window to close
};
