#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running main program at a time: a lock file (holding the process id) plus a local socket of the
// same name. The socket lets the updater ask the running program to quit in order.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *DefaultName = "Att_2022-10-31";

    explicit InstanceLock(QString name = QString::fromLatin1(DefaultName), QString folder = {}, QObject *parent = nullptr);
    ~InstanceLock() override;

    // False when another living process holds the lock.
    bool acquire();
    bool isHeld() const { return m_held; }
    QString lockFilePath() const;

    // The process id written in the lock file by whoever holds it; 0 when none.
    static qint64 HolderPid(const QString &name = QString::fromLatin1(DefaultName), const QString &folder = {});
    // Asks the holder to quit; true when it acknowledged within the time.
    static bool RequestQuit(const QString &name = QString::fromLatin1(DefaultName), int timeoutMs = 5000);

signals:
    void quitRequested();

private:
    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_held = false;
};
