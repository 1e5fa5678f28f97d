/*
 * Checks the global code-pair table, which holds four runs laid end to end: two convert between
 * GBK and Big5, two between simplified and traditional forms inside GBK. Within each couple one
 * run is the other with source and target exchanged. The fixture fills the table once, before the
 * first test of the suite, and the tests then read it directly or through copies of single runs.
 * The expected values pin sizes, boundary entries, ordering and a few individual characters.
 */
#include "codetables/codeconversion.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {
// The index counts from zero, so RunOf(1) is the run the tests call run2. The result is a copy and
// may be reordered without touching the table.
std::vector<CodePair> RunOf(int index)
{
    const CodePair *begin = CodeConversionTable + CodeConversionRunStart[index];
    return {begin, begin + CodeConversionRunSize[index]};
}

bool IsGbk2(std::uint32_t c)
{
    return (c >> 8) >= 0xB0 && (c >> 8) <= 0xF7 && (c & 0xFF) >= 0xA1;
}
// Disjoint from IsGbk2: 0xB07D has lead 0xB0 but trail 0x7D, so it belongs here, while 0xB0A8 has
// a trail above 0xA0 and belongs there.
bool IsGbk3Or4(std::uint32_t c)
{
    const std::uint32_t lead = c >> 8, trail = c & 0xFF;
    return trail >= 0x40 && ((lead >= 0x81 && lead <= 0xA0) || (lead >= 0xAA && lead <= 0xFE && trail <= 0xA0));
}

std::vector<CodePair> Swapped(std::vector<CodePair> run)
{
    for (CodePair &p : run)
        std::swap(p.source, p.target);
    // Several pairs can share a source after the exchange, and std::sort does not keep the order
    // of equals. Comparing targets as well gives one definite order to match against the stored
    // run.
    std::sort(run.begin(), run.end(), [](const CodePair &a, const CodePair &b) {
        return a.source != b.source ? a.source < b.source : a.target < b.target;
    });
    return run;
}

bool Same(const std::vector<CodePair> &a, const std::vector<CodePair> &b)
{
    // The form of std::equal with both end iterators returns false for runs of different length
    // instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const CodePair &x, const CodePair &y) { return x.source == y.source && x.target == y.target; });
}

class CodeTables : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FillCodeConversionTable(); }
};
} // namespace

TEST_F(CodeTables, RunsFollowOneAnother)
{
    EXPECT_EQ(CodeConversionRunSize[0], 13468);
    EXPECT_EQ(CodeConversionRunSize[1], 13468);
    EXPECT_EQ(CodeConversionRunSize[2], CodeConversionRunSize[3]);
    EXPECT_EQ(CodeConversionRunStart[1], 13468);
    EXPECT_EQ(CodeConversionRunStart[2], 26936);
    // The last two runs are equally long, so the total is the start of run index 2 plus twice that
    // size.
    EXPECT_EQ(CodeConversionTableSize, 26936 + 2 * CodeConversionRunSize[3]);
}

TEST_F(CodeTables, EdgeEntries)
{
    // The seven codes 0xF9D6 to 0xF9DC pair with 0x3F3F. They open the first run, where 0x3F3F is
    // the lowest source, and close the second at 26929 to 26935, where they are the highest.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(CodeConversionTable[i].source, 0x3F3Fu);
        EXPECT_EQ(CodeConversionTable[i].target, 0xF9D6u + i);
        EXPECT_EQ(CodeConversionTable[26929 + i].source, 0xF9D6u + i);
        EXPECT_EQ(CodeConversionTable[26929 + i].target, 0x3F3Fu);
    }
    struct Case
    {
        int entry;
        std::uint32_t source, target;
    };
    const Case cases[] = {{7, 0x8144, 0xC94D},
                          {13467, 0xFE41, 0xDDFC},
                          {13468, 0xA140, 0xA1A1},
                          {26928, 0xF9D5, 0xFD93},
                          {26936, 0xB0A8, 0xB07D},
                          {CodeConversionRunStart[3], 0x8147, 0xB6AA},
                          {CodeConversionTableSize - 1, 0xFD94, 0xB9EA}};
    for (const Case &c : cases) {
        EXPECT_EQ(CodeConversionTable[c.entry].source, c.source) << c.entry;
        EXPECT_EQ(CodeConversionTable[c.entry].target, c.target) << c.entry;
    }
}

TEST_F(CodeTables, Big5RunCoversItsRepertoireOnce)
{
    const auto run2 = RunOf(1);
    std::set<std::uint32_t> sources;
    for (const CodePair &p : run2)
        sources.insert(p.source);
    EXPECT_EQ(sources.size(), run2.size());
    // This comparison alone would accept equal neighbours; together with the set size above it
    // proves strictly rising sources.
    EXPECT_TRUE(std::is_sorted(run2.begin(), run2.end(), [](auto &a, auto &b) { return a.source < b.source; }));
    EXPECT_TRUE(sources.count(0xF9D5));
    for (std::uint32_t absent : {0xF9DDu, 0xA3C0u, 0xC6A1u})
        EXPECT_FALSE(sources.count(absent)) << std::hex << absent;
    // Hand-fixed conversions.
    std::map<std::uint32_t, std::uint32_t> byBig5;
    for (const CodePair &p : run2)
        byBig5[p.source] = p.target;
    EXPECT_EQ(byBig5[0xB74B], 0xE1DDu);
    EXPECT_EQ(byBig5[0xA145], 0xA3AEu);
    EXPECT_EQ(byBig5[0xB5BB], 0xC084u);
}

TEST_F(CodeTables, SwappedRunsMatch)
{
    EXPECT_TRUE(Same(RunOf(0), Swapped(RunOf(1))));
    EXPECT_TRUE(Same(RunOf(2), Swapped(RunOf(3))));
    // Collected in table order, so the comparison also fixes that the targets of one source rise.
    std::vector<std::uint32_t> fourTargets;
    for (const CodePair &p : RunOf(0))
        if (p.source == 0xB8C9)
            fourTargets.push_back(p.target);
    EXPECT_EQ(fourTargets, (std::vector<std::uint32_t>{0xA47A, 0xB0AE, 0xB746, 0xBA6D}));
}

TEST_F(CodeTables, SimplifiedAndTraditionalAreas)
{
    const auto run4 = RunOf(3);
    EXPECT_TRUE(std::is_sorted(run4.begin(), run4.end(), [](auto &a, auto &b) { return a.source < b.source; }));
    for (const CodePair &p : run4) {
        EXPECT_TRUE(IsGbk3Or4(p.source)) << std::hex << p.source;
        EXPECT_TRUE(IsGbk2(p.target)) << std::hex << p.target;
        EXPECT_NE(p.source, p.target);
    }
}

TEST_F(CodeTables, SecondFillChangesNothing)
{
    // A real copy is needed, because the second fill writes to the same global array.
    const std::vector<CodePair> before(CodeConversionTable, CodeConversionTable + CodeConversionTableSize);
    FillCodeConversionTable();
    EXPECT_TRUE(Same(before, {CodeConversionTable, CodeConversionTable + CodeConversionTableSize}));
}
