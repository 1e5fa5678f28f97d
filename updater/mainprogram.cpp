/*
 * Finds the main program through its instance lock, ends it by steps of growing force, and starts
 * it. CloseMainProgram asks over the socket first, then sends SIGTERM and at last SIGKILL, with a
 * wait after each signal. Whether a process lives and what it runs is read from /proc, so this
 * code depends on Linux.
 */
#include "updater/mainprogram.h"

#include "core/messagepump.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

Q_LOGGING_CATEGORY(lcMainProgram, "stlx.updater.mainprogram")

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ")".
    const QByteArray text = stat.readAll();
    // The name may itself hold spaces and parentheses, so the search runs from the end. In "42 (a)
    // b) S 1" the last ")" still leads to S. Text without a state counts as dead.
    const qsizetype close = text.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
    return state != 'Z' && state != 'X' && state != 'x';
}

QString ProcessExecutable(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

qint64 MainProgramPid(const MainProgramControl &control)
{
    // A lock that names a process already ended gives 0, as if nobody held it.
    const qint64 pid = InstanceLock::HolderPid(control.lockName, control.lockFolder);
    return ProcessAlive(pid) ? pid : 0;
}

namespace {
bool WaitForEnd(qint64 pid, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (ProcessAlive(pid)) {
        // Life is tested before time, so a process that ends during the last 50 ms pause still
        // counts as ended.
        if (timer.elapsed() >= milliseconds)
            return false;
        DelayWithMessages(50);
    }
    return true;
}

bool RunsProgram(qint64 pid, const QString &programFile)
{
    // The canonical path is empty when the file does not exist. Without the empty test it would
    // match a process whose executable cannot be read, which is empty as well.
    const QString expected = QFileInfo(programFile).canonicalFilePath();
    return !expected.isEmpty() && ProcessExecutable(pid) == expected;
}
} // namespace

CloseOutcome CloseMainProgram(const QString &programFile, const MainProgramControl &control)
{
    const qint64 pid = MainProgramPid(control);
    if (pid == 0)
        return CloseOutcome::NotRunning;

    const QString socket = control.lockFolder.isEmpty() ? control.lockName : QDir(control.lockFolder).filePath(control.lockName);
    const bool acknowledged = InstanceLock::RequestQuit(socket, 5000);
    qCInfo(lcMainProgram) << "quit request to process" << pid << (acknowledged ? "acknowledged" : "not acknowledged");
    if (acknowledged && WaitForEnd(pid, control.quitWaitMs))
        return CloseOutcome::Closed;
    if (!ProcessAlive(pid))
        return CloseOutcome::Closed;

    // The lock names a process id; it is ended only when it is our main program, never a process that
    // happens to carry that id or another installation's program.
    for (int signal : {SIGTERM, SIGKILL}) {
        // Tested anew before each signal, because the id may have passed to another process during
        // the wait after SIGTERM.
        if (!RunsProgram(pid, programFile)) {
            qCWarning(lcMainProgram) << "process" << pid << "holds the lock but does not run" << programFile << "- left alone";
            return ProcessAlive(pid) ? CloseOutcome::StillRunning : CloseOutcome::Closed;
        }
        qCInfo(lcMainProgram) << "terminating process" << pid << "with signal" << signal;
        ::kill(pid_t(pid), signal);
        if (WaitForEnd(pid, control.terminateWaitMs))
            return CloseOutcome::Terminated;
    }
    return CloseOutcome::StillRunning;
}

bool StartMainProgram(const QString &programFile, const QString &programDir)
{
    const bool started = QProcess::startDetached(programFile, {}, programDir);
    if (!started)
        qCWarning(lcMainProgram) << "could not start" << programFile;
    return started;
}
