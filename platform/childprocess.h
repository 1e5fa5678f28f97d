#pragma once
// Starting a program that must outlive ours (the updater closes the main program that started it).
#include <QString>
#include <QStringList>

// Starts program with its arguments in workingDirectory, in a session of its own and with none of our
// file descriptors but the standard three, and reaps it when it ends: a thread of ours waits for it,
// so that an ended child never stays behind as a zombie while we run. Nothing waits on it at our exit;
// the child goes on. False (errno set) when it could not be started; pid receives its process id.
bool StartReapedChild(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                      qint64 *pid = nullptr);
