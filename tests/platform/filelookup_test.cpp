#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileLookup, FindsNamesWrittenInAnotherCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("languages");
    QFile f(dir.filePath("languages/English.lng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FindPathIgnoringCase(dir.path(), "Languages/english.LNG"), dir.filePath("languages/English.lng"));
    EXPECT_EQ(FindPathIgnoringCase(dir.path() + "/", "Languages/Missing.lng"), dir.path() + "/Languages/Missing.lng");
}
