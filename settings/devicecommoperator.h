#pragma once
// The device layer still reports through its hooks (devicecomm/devicestate.h). While an instance of
// this class lives, the hooks that ask, inform and show progress lead to one operator interface; the
// hooks are restored as they were when it ends. Once RunDeviceOperation takes an OperatorInterface
// itself, this class goes.
#include "core/operatorinterface.h"
#include "core/progress.h"
#include "devicecomm/devicestate.h"

class TDeviceCommOperator
{
public:
    explicit TDeviceCommOperator(OperatorInterface &op);
    ~TDeviceCommOperator();
    TDeviceCommOperator(const TDeviceCommOperator &) = delete;
    TDeviceCommOperator &operator=(const TDeviceCommOperator &) = delete;

private:
    class Progress : public ProgressReport
    {
    public:
        explicit Progress(OperatorInterface &op) : m_op(op) {}
        void addLine(const QString &line) override { m_op.ProgressLine(line); }
        void setGauge(int position, int maximum) override { m_op.SetProgress(position, maximum); }
        void stepGauge() override { m_op.StepProgress(); }

    private:
        OperatorInterface &m_op;
    };

    TDeviceCommHooks m_saved;
    Progress m_progress;
};
