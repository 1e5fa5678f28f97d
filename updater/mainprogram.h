#pragma once
#include "platform/instancelock.h"

#include <QString>

// How the updater finds and closes the running main program: by the lock file and local socket that
// the main program holds while it runs.
struct MainProgramControl
{
    QString lockName = QString::fromLatin1(InstanceLock::DefaultName);
    QString lockFolder;      // where the lock file and the socket lie; empty: the temporary folder
    int quitWaitMs = 120000; // time for the orderly exit, which may include a backup of the database
    int terminateWaitMs = 5000;
};

enum class CloseOutcome {
    NotRunning,  // no living process holds the lock
    Closed,      // it ended after the quit request
    Terminated,  // it did not end in time and was terminated
    StillRunning // it is still there: not ended, or not our program and so not terminated
};

// Asks the main program to quit over its socket and waits for its orderly exit; when it has not ended
// after the wait, terminates the process the lock file names, but only when that process runs
// programFile. Waits handle events, so a window stays responsive.
CloseOutcome CloseMainProgram(const QString &programFile, const MainProgramControl &control);

// The process id of a living holder of the main program's lock; 0 when there is none.
qint64 MainProgramPid(const MainProgramControl &control);

// Starts the main program in the program folder, with an (empty) argument list and no shell.
bool StartMainProgram(const QString &programFile, const QString &programDir);

// True while the process lives (a zombie counts as ended).
bool ProcessAlive(qint64 pid);
// The executable a process runs, as the system reports it; empty when it cannot be read.
QString ProcessExecutable(qint64 pid);
