#pragma once
// Starting Tallyra as the operator does, shared by the process tests and the start-up benchmark: a
// copy of the program folder, the off-screen platform, a temporary folder of its own (so that its
// single-instance lock and socket belong to the caller alone) and its start-up lines on stderr.
#include "platform/inifile.h"
#include "platform/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

inline bool CopyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

inline bool StartTallyra(QProcess &process, const QString &programDir, const QString &tempDir)
{
    // These starts drive the program after its set-up: the first start's wizard, a modal window that
    // no one here would answer, has tests of its own. The folder is left as that first start leaves it
    // under this locale: the set-up done, the language English.
    IniFile settings(programDir + QStringLiteral("/Att.ini"), IniFile::SecretMode);
    if (settings.readString(QStringLiteral("System"), QStringLiteral("firstTime")).isEmpty()) {
        settings.writeString(QStringLiteral("System"), QStringLiteral("firstTime"), QStringLiteral("2024-01-01 00:00:00"));
        if (settings.readString(QStringLiteral("System"), QStringLiteral("Language")).isEmpty())
            settings.writeString(QStringLiteral("System"), QStringLiteral("Language"), QStringLiteral("English"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tempDir);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    // Each start-up line carries the seconds since the process began.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time process} %{category}: %{message}"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(programDir + QStringLiteral("/Tallyra"), {});
    return process.waitForStarted(10000);
}

// Reads the process's stderr into log until the line appears (true) or the time is up.
inline bool WaitForLine(QProcess &process, QByteArray &log, const QByteArray &line, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!log.contains(line) && timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(5);
        log += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning) {
            log += process.readAllStandardError();
            break;
        }
    }
    return log.contains(line);
}

// The updater's request to the Tallyra started with that temporary folder.
inline bool RequestTallyraQuit(const QString &tempDir)
{
    return InstanceLock::RequestQuit(tempDir + QLatin1Char('/') + QString::fromLatin1(InstanceLock::DefaultName));
}
