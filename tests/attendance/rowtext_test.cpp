// The one-word texts of the result rows: every kind of QString comes back as it went in, shares its
// characters where it can, and never sees a later change of the QString it was made from.
#include "attendance/rowtext.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QString Built(const char *text)
{
    QString s;
    s.reserve(64); // room to spare at the end, as a text built by appending has
    s += QLatin1String(text);
    return s;
}

QString WithRoomAtTheStart()
{
    QString s = QString::fromUtf8("xxxx2024-03-04 08:00");
    s.remove(0, 4); // the characters start after the beginning of their block
    EXPECT_GT(s.data_ptr().freeSpaceAtBegin(), 0);
    return s;
}

} // namespace

TEST(RowText, EveryKindOfTextComesBackAsItWentIn)
{
    struct Case
    {
        const char *what;
        QString text;
        bool shares; // the same characters, not a copy
    };
    const Case cases[] = {
        {"null", QString(), false},
        {"empty", QStringLiteral(""), false},
        {"read from UTF-8", QString::fromUtf8("生产部"), true},
        {"with room at the end", Built("2024-03-04 08:00:00"), true},
        {"with room at the start", WithRoomAtTheStart(), false},
        {"a literal", QStringLiteral("上班"), false},
        {"longer than a length field holds", QString(70000, QLatin1Char('a')), false},
    };
    for (const Case &c : cases) {
        const TRowText row(c.text);
        const QString back = row;
        EXPECT_EQ(back, c.text) << c.what;
        EXPECT_EQ(back.isNull(), c.text.isNull()) << c.what;
        EXPECT_EQ(row.isNull(), c.text.isNull()) << c.what;
        EXPECT_EQ(row.isEmpty(), c.text.isEmpty()) << c.what;
        EXPECT_EQ(row.size(), c.text.size()) << c.what;
        EXPECT_TRUE(row == c.text) << c.what;
        if (c.shares)
            EXPECT_EQ(back.constData(), c.text.constData()) << c.what;

        // Copies, moves and assignments keep the text; the one moved from is null.
        TRowText copy = row, assigned;
        assigned = copy;
        assigned = assigned; // to itself
        TRowText moved = std::move(copy);
        EXPECT_EQ(moved.str(), c.text) << c.what;
        EXPECT_EQ(assigned.str(), c.text) << c.what;
        EXPECT_TRUE(copy.isNull()) << c.what; // NOLINT: the state after a move is what is tested
    }
}

TEST(RowText, AChangeOfEitherSideLeavesTheOtherAsItWas)
{
    QString source = Built("08:00");
    TRowText row(source);
    source += QLatin1String(":59");
    source[0] = QLatin1Char('9');
    EXPECT_EQ(row.str(), QStringLiteral("08:00"));

    QString read = row;
    read.append(QLatin1String(" - 12:00"));
    EXPECT_EQ(row.str(), QStringLiteral("08:00"));
    row += QStringLiteral(":30");
    row.truncate(7);
    EXPECT_EQ(row.str(), QStringLiteral("08:00:3"));
    EXPECT_EQ(read, QStringLiteral("08:00 - 12:00"));
    row.clear();
    EXPECT_TRUE(row.isNull());
}

TEST(RowText, CopiesOnManyThreadsLetTheCharactersGoOnce)
{
    const QString source = Built("shared by every row");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&source] {
            std::vector<TRowText> rows;
            for (int i = 0; i < 20000; ++i)
                rows.emplace_back(i % 2 ? TRowText(source) : TRowText(rows.empty() ? TRowText(source) : rows.back()));
        });
    for (std::thread &t : threads)
        t.join();
    // Every row let its reference go: the text is the source's alone again.
    EXPECT_FALSE(source.data_ptr().isShared());
}
