// The address editors' key filter as the operator types, pastes and edits.
#include "management/udp/ipv4keyfilter.h"

#include <gtest/gtest.h>

namespace {

// Types the keys one after the other at the caret ('<' is Backspace), starting from text with the
// caret at its end. Returns the text and caret afterwards, and how many keys were refused.
struct Typed
{
    QString text;
    int caret = 0;
    int refused = 0;
};

Typed Type(const QString &keys, QString text = {}, int caret = -1)
{
    Typed t{text, caret < 0 ? static_cast<int>(text.size()) : caret, 0};
    for (const QChar k : keys) {
        const QChar key = k == u'<' ? QChar(IpKeyBackspace) : k;
        const TIpKeyOutcome o = FilterIpv4Key({t.text, t.caret, 0}, key);
        if (!o.keyPasses)
            ++t.refused;
        t.text = o.text;
        t.caret = o.caret;
    }
    return t;
}

} // namespace

TEST(Ipv4KeyFilter, TypingAtTheEnd)
{
    const struct
    {
        const char *keys;
        const char *start;
        const char *text;
        int refused;
    } cases[] = {
        {"192168", "", "192.168", 0}, // the dot comes by itself after three digits
        {"300.", "", "255.", 0},      // an octet above 255 closed with a dot
        {"3001", "", "255.1", 0},     // ... or with the next digit
        {"19216810010", "", "192.168.100.10", 0},
        {"10.0.0.1", "", "10.0.0.1", 0},
        {"00.", "", "0.", 0},               // a zero of several digits
        {".", "", "", 1},                   // no address begins with a dot
        {"1..", "", "1.", 1},               // nor has two in a row
        {"1.2.3.4.", "", "1.2.3.4", 1},     // a fourth dot
        {"5", "1.2.3.999", "1.2.3.255", 1}, // a full last octet refuses more and is tidied
        {"5", "1.2.3.007", "1.2.3.7", 1},
        {"<", "1.2.3.999", "1.2.3.99", 0}, // ... but Backspace still works
        {"a-", "1", "1", 2},               // letters and signs never pass
        {"<<", "12", "", 0},
        {"9", "1.2.3.25", "1.2.3.259", 0}, // two digits of the last octet: the third is typed
    };
    for (const auto &c : cases) {
        const Typed t = Type(QString::fromLatin1(c.keys), QString::fromLatin1(c.start));
        EXPECT_EQ(t.text, QString::fromLatin1(c.text)) << c.start << " + " << c.keys;
        EXPECT_EQ(t.caret, t.text.size()) << c.keys;
        EXPECT_EQ(t.refused, c.refused) << c.start << " + " << c.keys;
    }
}

TEST(Ipv4KeyFilter, TypingInsideTheText)
{
    const struct
    {
        const char *text;
        int caret;
        int selLength;
        char key;
        bool passes;
        const char *result;
        int caretAfter;
    } cases[] = {
        {"192.168.1.1", 9, 0, '0', true, "192.168.10.1", 10},
        {"192.168.1.1", 2, 0, '5', false, "192.168.1.1", 2}, // four digits
        {"192.168.1.1", 0, 0, '3', false, "192.168.1.1", 0}, // 3192
        {"19.168.1.1", 0, 0, '3', false, "19.168.1.1", 0},   // 319 is above 255
        {"19.168.1.1", 0, 0, '2', true, "219.168.1.1", 1},
        {"192.168.1.1", 0, 3, '7', true, "7.168.1.1", 1},    // the selection is replaced
        {"192.168.1.1", 4, 0, '.', false, "192.168.1.1", 4}, // a fourth dot
        {"192.168.1", 4, 0, '.', true, "192..168.1", 5},
        {"192.168.1.1", 4, 0, '\b', true, "192168.1.1", 3},
        {"192.168.1.1", 4, 4, '\b', true, "192.1.1", 4},
        {"192.168.1.1", 0, 0, '.', false, "192.168.1.1", 0}, // a dot at the start
    };
    for (const auto &c : cases) {
        const TIpKeyOutcome o = FilterIpv4Key({QString::fromLatin1(c.text), c.caret, c.selLength},
                                              c.key == '\b' ? QChar(IpKeyBackspace) : QChar::fromLatin1(c.key));
        EXPECT_EQ(o.keyPasses, c.passes) << c.text << " @" << c.caret << " " << c.key;
        EXPECT_EQ(o.text, QString::fromLatin1(c.result)) << c.text << " @" << c.caret << " " << c.key;
        EXPECT_EQ(o.caret, c.caretAfter) << c.text << " @" << c.caret << " " << c.key;
    }
}

TEST(Ipv4KeyFilter, CopyAndPasteNeedAnAddressOnTheClipboard)
{
    const struct
    {
        QChar key;
        const char *clipboard;
        bool passes;
        const char *text;
    } cases[] = {
        {QChar(IpKeyPaste), "10.1.2.3", true, "10.1.2.3"},
        {QChar(IpKeyPaste), "10.1", true, "10.1"}, // a short form the system's conversion accepts
        {QChar(IpKeyPaste), "255.255.255.255", false, "1.2"},
        {QChar(IpKeyPaste), "not an address", false, "1.2"},
        {QChar(IpKeyPaste), "", false, "1.2"},
        {QChar(IpKeyCopy), "10.1.2.3", true, "1.2"},
        {QChar(IpKeyCopy), "hello", false, "1.2"},
    };
    for (const auto &c : cases) {
        // "1.2" wholly selected, as after Ctrl+A.
        const TIpKeyOutcome o = FilterIpv4Key({QStringLiteral("1.2"), 0, 3}, c.key, QString::fromLatin1(c.clipboard));
        EXPECT_EQ(o.keyPasses, c.passes) << c.clipboard;
        EXPECT_EQ(o.text, QString::fromLatin1(c.text)) << c.clipboard;
    }
}

TEST(Ipv4KeyFilter, HelpersOfTheSetupDialog)
{
    EXPECT_TRUE(CheckIP("192.168.1.1"));
    EXPECT_TRUE(CheckIP("10.1"));
    EXPECT_FALSE(CheckIP("255.255.255.255"));
    EXPECT_FALSE(CheckIP("1.2.3.256"));
    EXPECT_FALSE(CheckIP(QString::fromUtf8("１.2.3.4")));
    EXPECT_FALSE(CheckIP(QString("1.2.3.4") + QChar(0) + "x"));

    EXPECT_TRUE(IsNumberic("12"));
    EXPECT_FALSE(IsNumberic("0"));
    EXPECT_FALSE(IsNumberic("-3"));
    EXPECT_FALSE(IsNumberic("1a"));
    EXPECT_EQ(SubCount("1.2.3", "."), 2);
    EXPECT_EQ(SubCount("1.2.3", ""), 0);
    EXPECT_TRUE(InsertOFF("1.25.3", 4, "", '6'));  // 256
    EXPECT_FALSE(InsertOFF("1.25.3", 4, "", '5')); // 255
    EXPECT_FALSE(InsertOFF("1.255.3", 2, "255", '9'));
    EXPECT_TRUE(InsertOFF("1.255.3", 2, "", '9'));

    for (const char k : {'0', '9', '.'})
        EXPECT_TRUE(NumberKeyPasses(QChar::fromLatin1(k)));
    EXPECT_TRUE(NumberKeyPasses(QChar(IpKeyBackspace)));
    EXPECT_FALSE(NumberKeyPasses(u'a'));
    EXPECT_FALSE(NumberKeyPasses(u'-'));
}
