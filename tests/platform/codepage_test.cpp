/*
 * Checks the conversion of text to and from the bytes of Windows code pages, and the test for
 * valid UTF-8.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsChineseInGbkAndBig5)
{
    const QString simplified = QString::fromUtf8("员工考勤");
    EXPECT_EQ(CodePageEncode(simplified, 936), QByteArray("\xD4\xB1\xB9\xA4\xBF\xBC\xC7\xDA"));
    EXPECT_EQ(CodePageDecode(CodePageEncode(simplified, 936), 936), simplified);
    EXPECT_EQ(CodePageDecode(CodePageEncode(simplified, 0), 0), simplified); // 0: the ANSI code page
    const QString traditional = QString::fromUtf8("員工");
    EXPECT_EQ(CodePageDecode(CodePageEncode(traditional, 950), 950), traditional);
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(CodePageEncode(QString::fromUtf8("a中b"), 1252), QByteArray("a?b"));
    // The last byte opens a GBK pair that never ends. Only the text before it is checked.
    EXPECT_EQ(CodePageDecode(QByteArray("ab\xD4"), 936).left(2), QString("ab"));
}

TEST(CodePage, ValidatesUtf8)
{
    EXPECT_TRUE(IsValidUtf8(QString::fromUtf8("总公司").toUtf8()));
    // D7 opens a two-byte sequence in UTF-8, but DC cannot continue one.
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xD7\xDC\xB9\xAB")));
}
