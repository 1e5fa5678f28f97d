#pragma once
#include "core/progress.h"
#include "core/ui/TCaptionDialog.h"

#include <QList>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The one progress window of the program. A long operation drives it in this order:
//   BeginOperation(title, first step, items)   BusyFlag set, guarded controls disabled, window shown
//                                              with the title as its first line
//   while (NextItem(text)) { ...one item... }   ends at the next item once Stop was pressed
//   EndOperation(finished text, stopped text)   completion line, Stop off, Close on, BusyFlag cleared
// The operator reads the log and closes the window with S_Exit; closing readies it for the next run.
class TFrmProcess : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmProcess(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *S_Stop = nullptr;
    QPushButton *S_Exit = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    // Controls that must not start a second operation while one runs (the ribbon and the work panels).
    void SetGuardedWidgets(const QList<QWidget *> &widgets);

    // Adds a log line stamped "[hh:mm:ss]" (24-hour time) directly followed by the text.
    void AddLog(const QString &text);

    void BeginOperation(const QString &title, const QString &firstStep, int itemCount);
    // Handles pending events (so Stop can be pressed), then, while BusyFlag holds, shows the item and
    // advances the gauge. Returns false when the operation must end.
    bool NextItem(const QString &itemText);
    void EndOperation(const QString &finishedText, const QString &stoppedText);
    // The window's part of both, for operations that keep BusyFlag and the guarded controls themselves:
    // caption, Stop on (unless the run is not to be stopped), Close off, shown; and the completion
    // line, Stop off, Close on.
    void ShowOperation(const QString &title, bool stoppable = true);
    void FinishOperation(const QString &text);

    // The operator interface's side of the window (core/ui/windowoperator.h): lines that come
    // stamped by their writer, and the gauge.
    void addLine(const QString &line);
    void setGauge(int position, int maximum);
    void stepGauge();

    void done(int result) override;

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetGuardedEnabled(bool enabled);

    QList<QPointer<QWidget>> m_guarded;
    QString m_ownCaption; // the window's caption while no operation has named it
};

// Created once at start-up and kept for the whole run.
extern TFrmProcess *FrmProcess;
