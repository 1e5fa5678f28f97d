/*
 * Checks InstanceLock inside one process: a second lock on the same name and directory is refused
 * until the first is destroyed, and a quit request from another thread reaches the holder while
 * its events are processed. Each test builds its own application and temporary directory and must
 * hold the lock before it checks the rest.
 */
#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {
// The process id keeps test runs going on at the same time apart. RequestQuit is given the name
// without a directory, so the temporary directory alone would not separate them.
QString UniqueName()
{
    return QStringLiteral("stlx-test-%1").arg(QCoreApplication::applicationPid());
}

// QCoreApplication keeps references to these, so they must outlive each application built from
// them.
int argc = 1;
char arg0[] = "platform_tests";
char *argv[] = {arg0, nullptr};
} // namespace

TEST(InstanceLock, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceLock>(UniqueName(), dir.path());
    ASSERT_TRUE(first->acquire());
    EXPECT_EQ(InstanceLock::HolderPid(UniqueName(), dir.path()), QCoreApplication::applicationPid());
    InstanceLock second(UniqueName(), dir.path());
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

TEST(InstanceLock, QuitRequestReachesTheHolder)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    InstanceLock lock(UniqueName(), dir.path());
    ASSERT_TRUE(lock.acquire());
    bool asked = false;
    QObject::connect(&lock, &InstanceLock::quitRequested, [&] { asked = true; });
    bool acknowledged = false;
    // The request waits on a thread of its own so that this one is free to process the holder's
    // events. The result is read after join, which makes the plain bool enough.
    std::thread updater([&] { acknowledged = InstanceLock::RequestQuit(UniqueName(), 5000); });
    QElapsedTimer timer;
    timer.start();
    while (!asked && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Keep serving until the acknowledgement is out.
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    updater.join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(acknowledged);
}
