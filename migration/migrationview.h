#pragma once
#include <QString>

// The five kinds the tool uploads, in the order of the run.
enum class MigrationPhase {
    Departments,
    Employees,
    Templates,
    Photos,
    Records,
};

// What the run needs of its window.
class MigrationView
{
public:
    virtual ~MigrationView() = default;
    // The run has its database and begins: from here until it ends, Start is off and Cancel on.
    virtual void runStarted() {}
    virtual void logLine(const QString &line) = 0;
    virtual void setProgress(int position, int maximum) = 0;
    // Asked when the run reaches the phase: the operator may tick or untick boxes during a run.
    virtual bool phaseTicked(MigrationPhase phase) = 0;
    // Called before every row, so that Cancel and the boxes work between rows.
    virtual void processMessages() = 0;
};
