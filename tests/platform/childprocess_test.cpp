// A started program that outlives us: reaped when it ends, in its own folder, with none of our file
// descriptors. The test process makes itself the reaper of orphans, as the first process of a
// container is, so that a child left unreaped shows up here as a zombie.
#include "platform/childprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Our children that have ended and wait to be reaped.
QList<int> ZombieChildren()
{
    QList<int> zombies;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing bracket.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[0] == "Z" && rest[1] == self.toLatin1())
            zombies << entry.toInt();
    }
    return zombies;
}

bool Eventually(const std::function<bool()> &condition, int deadlineMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class ChildProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override
    {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    QString Script(const QByteArray &body)
    {
        const QString file = m_dir.filePath(QStringLiteral("child.sh"));
        QFile script(file);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file;
    }
    QTemporaryDir m_dir;
};

TEST_F(ChildProcess, AnEndedChildIsReapedWhileWeRun)
{
    // The detector itself: a child started the detached way ends as a zombie of the reaper of orphans.
    const QString quick = Script("exit 0\n");
    qint64 detached = 0;
    ASSERT_TRUE(QProcess::startDetached(quick, {}, m_dir.path(), &detached));
    EXPECT_TRUE(Eventually([&] { return ZombieChildren().contains(int(detached)); }));
    ::waitpid(pid_t(detached), nullptr, 0);

    qint64 pid = 0;
    ASSERT_TRUE(StartReapedChild(quick, {}, m_dir.path(), &pid));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Eventually([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }))
        << "the ended child is still there: " << ZombieChildren().size() << " zombies";
    EXPECT_TRUE(ZombieChildren().isEmpty());
}

TEST_F(ChildProcess, RunsInItsFolderWithItsArgumentsAndNoneOfOurDescriptors)
{
    // A descriptor of ours without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const QString out = m_dir.filePath(QStringLiteral("out.txt"));
    const QString program = Script("pwd > \"$1\"; echo \"$2\" >> \"$1\"; ls /proc/$$/fd >> \"$1\"\n");
    QDir().mkpath(m_dir.filePath(QStringLiteral("work dir")));
    ASSERT_TRUE(StartReapedChild(program, {out, QStringLiteral("two words")}, m_dir.filePath(QStringLiteral("work dir"))));
    QStringList lines;
    EXPECT_TRUE(Eventually([&] {
        QFile file(out);
        lines = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                               : QStringList();
        return lines.size() >= 3;
    }));
    ::close(leaked);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QDir(m_dir.filePath(QStringLiteral("work dir"))).canonicalPath());
    EXPECT_EQ(lines[1], "two words");
    EXPECT_FALSE(lines.mid(2).contains(QString::number(leaked))) << lines.join(' ').toStdString();

    EXPECT_FALSE(StartReapedChild(m_dir.filePath(QStringLiteral("missing")), {}, m_dir.path()));
}

} // namespace
