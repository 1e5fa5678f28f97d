#pragma once
// The one way the program's logic asks and informs the operator: questions, messages, file choices,
// the progress window of a long operation with its Stop, and the busy state of the ribbon. The main
// window implements it once with its boxes and its progress window; tests implement it with a
// scripted operator (tests/support/scriptedoperator.h). Logic classes take an OperatorInterface & and
// never reach for a window.
#include <QString>

// The picture of a message box: 1 information, 2 failure (Images/Alert_<n>.png).
enum class InfoPicture : int { Information = 1, Failure = 2 };

// Whether the progress window offers Stop: a run that must not be interrupted (the database backup)
// keeps it disabled from its start to its end.
enum class ProgressStop { Offered, Withheld };

// What the confirmation box gave. checked: the caller's check box was shown and ticked when the
// operator confirmed (never true on cancel); checkState: the box's tick however it closed.
struct SureAnswer
{
    bool confirmed = false;
    bool checked = false;
    bool checkState = false;
};

class OperatorInterface
{
public:
    virtual ~OperatorInterface() = default;

    // Messages and questions.
    virtual void Inform(const QString &caption, const QString &text, InfoPicture picture = InfoPicture::Information) = 0;
    // The confirmation box (OK / Cancel). With an empty checkBoxText no check box of the caller's is
    // shown.
    virtual SureAnswer AskSure(const QString &caption, const QString &text, const QString &checkBoxText = {}) = 0;
    bool Confirm(const QString &caption, const QString &text) { return AskSure(caption, text).confirmed; }

    // Files and folders; an empty result means the operator cancelled. filter is in Qt's form
    // ("Excel (*.xlsx);;All (*)").
    virtual QString ChooseOpenFile(const QString &caption, const QString &filter, const QString &startPath = {}) = 0;
    virtual QString ChooseSaveFile(const QString &caption, const QString &filter, const QString &startPath = {}) = 0;
    virtual QString ChooseFolder(const QString &caption, const QString &startPath = {}) = 0;

    // The progress window of a long operation, in this order:
    //   BeginProgress(title, items)     BusyFlag set, ribbon and work panels disabled, window shown
    //                                   with the title as its caption and an empty log
    //   while (KeepGoing()) { ... ProgressLine(...); StepProgress(); }
    //   EndProgress(text)               the text as label and stamped completion line, Stop off,
    //                                   Close on, BusyFlag cleared, ribbon and panels enabled again
    // KeepGoing handles pending events (so Stop can be pressed and terminal results keep arriving) and
    // returns false once the operator pressed Stop. Lines are shown as given; StampedLine() of
    // core/progress.h stamps them. The operation writes every line of its log itself (its title line
    // too, where it has one) except the completion line, which EndProgress writes.
    virtual void BeginProgress(const QString &title, int itemCount = 0, ProgressStop stop = ProgressStop::Offered) = 0;
    virtual void ProgressLabel(const QString &text) = 0;
    virtual void ProgressLine(const QString &line) = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual bool KeepGoing() = 0;
    virtual void EndProgress(const QString &finishedText = {}) = 0;
    // The progress window closed at the end of an operation whose log the operator need not read (the
    // scheduled download, the start of the real-time monitor). Nothing to close without a window.
    virtual void CloseProgress() {}

    // The ribbon and work panels disabled (true) or enabled again, for operations without the
    // progress window.
    virtual void SetBusy(bool busy) = 0;
};
