/*
 * Checks raising the process's limit on open files, and the log note on how many terminals fit
 * within a limit.
 */
#include "platform/filelimit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>

TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardOne)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    // Only the soft limit goes down, as an ordinary process could not raise the hard one again.
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_max, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const OpenFileLimit raised = RaiseOpenFileLimit();
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, now.rlim_max);
    // With a hard limit of 512 or less the soft one already equals it, and nothing is raised.
    EXPECT_EQ(raised.raised, lowered.rlim_cur != limit.rlim_max);
    EXPECT_EQ(raised.soft, raised.hard);
    EXPECT_FALSE(RaiseOpenFileLimit().raised); // nothing left to raise
}

TEST(OpenFileLimit, TheLogSaysWhenNotAllTerminalsFit)
{
    struct Case
    {
        unsigned long long limit;
        int fit;
    };
    // 256 descriptors are set aside: 1024 leaves 768. The result stays between 0 and 2047.
    for (const Case &c : {Case{100, 0}, Case{1024, 768}, Case{2302, 2046}, Case{2303, 2047}, Case{1048576, 2047}}) {
        EXPECT_EQ(TerminalsThatFit(c.limit), c.fit) << c.limit;
        const QString note = OpenFileLimitNote({c.limit, c.limit, false});
        EXPECT_EQ(note.isEmpty(), c.fit == MaxTerminals) << c.limit;
        if (!note.isEmpty()) {
            EXPECT_TRUE(note.contains(QStringLiteral("room for %1 of 2047 terminals").arg(c.fit))) << note.toStdString();
        }
    }
}
