#pragma once
// The operator of the benchmarks: agrees to everything, picks the bench's file and never stops a run;
// pending events are handled at each KeepGoing, as the window's operator does (about a tenth of each
// loop in the row-by-row runs).
#include "core/messagepump.h"
#include "core/operatorinterface.h"

#include <QString>

class BenchOperator : public OperatorInterface
{
public:
    void Inform(const QString &, const QString &text, InfoPicture) override { last = text; }
    SureAnswer AskSure(const QString &, const QString &, const QString &) override { return {true, false, false}; }
    QString ChooseOpenFile(const QString &, const QString &, const QString &) override { return file; }
    QString ChooseSaveFile(const QString &, const QString &, const QString &) override { return file; }
    QString ChooseFolder(const QString &, const QString &) override { return {}; }
    void BeginProgress(const QString &, int, ProgressStop) override { BusyFlag = true; }
    void ProgressLabel(const QString &) override {}
    void ProgressLine(const QString &) override {}
    void SetProgress(int, int) override {}
    void StepProgress() override {}
    bool KeepGoing() override
    {
        ProcessMessages();
        return BusyFlag;
    }
    void EndProgress(const QString &text) override
    {
        last = text;
        BusyFlag = false;
    }
    void SetBusy(bool) override {}
    QString file, last;
};
