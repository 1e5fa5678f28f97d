#pragma once
// An operator for tests: answers the questions from a script (OK when the script is empty, unless
// told otherwise), chooses the files it was given, presses Stop after a given number of items, and
// records everything the program showed, so a test can check the texts in order. Its progress lines
// are the log the progress window shows: the operation's own lines and EndProgress's completion line.
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/progress.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class ScriptedOperator : public OperatorInterface
{
public:
    // Answers of the coming confirmation boxes, first in first out.
    std::deque<SureAnswer> answers;
    bool answerWhenEmpty = true;
    // Paths the coming file and folder choices return; an empty string cancels.
    std::deque<QString> files;
    // Stop is pressed when KeepGoing is called for the (stopAfter + 1)-th time; -1 never.
    int stopAfter = -1;

    // What the program showed.
    QStringList informed;      // "caption|text"
    QStringList asked;         // "caption|text"
    QStringList lines;         // the progress window's log: the lines as given, the completion line stamped
    QStringList labels;        // progress labels
    QStringList titles;        // BeginProgress titles
    QList<ProgressStop> stops; // whether each progress window offered Stop
    QStringList finished;      // EndProgress texts
    QStringList filters;       // the filters of the file choices
    int position = 0, maximum = 0, steps = 0, keepGoingCalls = 0, closed = 0;
    bool busy = false, inProgress = false;
    std::vector<InfoPicture> pictures; // the picture of each informed text
    // Called after each progress label, where a test presses Stop or starts another operation.
    std::function<void(const QString &)> onLabel;

    void Inform(const QString &caption, const QString &text, InfoPicture picture) override
    {
        informed << caption + '|' + text;
        pictures.push_back(picture);
    }
    SureAnswer AskSure(const QString &caption, const QString &text, const QString &) override
    {
        asked << caption + '|' + text;
        if (answers.empty())
            return SureAnswer{answerWhenEmpty, false, false};
        SureAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString ChooseOpenFile(const QString &, const QString &filter, const QString &) override
    {
        filters << filter;
        return nextFile();
    }
    QString ChooseSaveFile(const QString &, const QString &filter, const QString &) override
    {
        filters << filter;
        return nextFile();
    }
    QString ChooseFolder(const QString &, const QString &) override { return nextFile(); }

    void BeginProgress(const QString &title, int itemCount, ProgressStop stop = ProgressStop::Offered) override
    {
        titles << title;
        stops << stop;
        maximum = itemCount;
        position = 0;
        inProgress = true;
        busy = true;
        BusyFlag = true;
    }
    void ProgressLabel(const QString &text) override
    {
        labels << text;
        if (onLabel)
            onLabel(text);
    }
    void ProgressLine(const QString &line) override { lines << line; }
    void SetProgress(int pos, int max) override
    {
        position = pos;
        maximum = max;
    }
    void StepProgress() override
    {
        ++position;
        ++steps;
    }
    bool KeepGoing() override
    {
        if (stopAfter >= 0 && keepGoingCalls++ >= stopAfter)
            BusyFlag = false;
        ProcessMessages();
        return BusyFlag;
    }
    void EndProgress(const QString &text) override
    {
        finished << text;
        if (!text.isEmpty())
            lines << StampedLine(text);
        inProgress = false;
        busy = false;
        BusyFlag = false;
    }
    void CloseProgress() override { ++closed; }

    // How many lines of the log end with the text: a completion line, a title line, once each.
    qsizetype linesEndingWith(const QString &text) const
    {
        qsizetype count = 0;
        for (const QString &line : lines)
            count += line.endsWith(text) ? 1 : 0;
        return count;
    }
    void SetBusy(bool b) override { busy = b; }

private:
    QString nextFile()
    {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};
