// What the terminal dialogs take from the operator: addresses, MAC addresses, ports and card numbers
// in one table; the MAC editor's fixed prefix; the GPRS block in both of its formats; the model
// picture, which only a plain model text may name.
#include "management/terminaldialogs/carddialogs.h"
#include "management/terminaldialogs/terminalinput.h"
#include "platform/appdir.h"
#include "tests/support/scriptedoperator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TerminalInput, AddressMacPortAndCardTexts)
{
    // In a failure message the kind prints as its index: Address 0, Mac 1, Port 2, Card 3.
    enum Kind { Address, Mac, Port, Card };
    struct Case
    {
        Kind kind;
        const char *text;
        bool valid;
    } cases[] = {
        {Address, "192.168.1.20", true},
        {Address, "0.0.0.0", true},
        {Address, "10.1", false},
        {Address, "255.255.255.255", false},
        {Address, "192.168.1.256", false},
        {Address, "1.2.3.4.5", false},
        {Address, "1..3.4", false},
        {Address, "a.b.c.d", false},
        {Address, "", false},
        {Address, "1.2.3.1000", false},
        {Mac, "00-1A-2B-3C-4D-5E", true},
        {Mac, "00-1a-2b-3c-4d-5e", true},
        {Mac, "00-1A-2B-3C-4D", false},
        {Mac, "00-1A-2B-3C-4D-5G", false},
        {Mac, "001A2B3C4D5E", false},
        {Mac, "0-1A-2B-3C-4D-5E0", false},
        {Port, "1", true},
        {Port, "65535", true},
        {Port, "0", false},
        {Port, "65536", false},
        {Port, "70000", false},
        {Port, "", false},
        {Port, "50a", false},
        {Card, "", true},
        {Card, "0", true},
        {Card, "4294967294", true},
        {Card, "4294967295", false},
        {Card, "99999999999", false},
        {Card, "12a", false},
        {Card, "-1", false},
    };
    // The parsers return optionals, so the table compares just whether a value came back; the
    // values themselves are checked after the loop. EXPECT_EQ does not end the test, so one wrong
    // row does not hide the rows behind it.
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        bool valid = false;
        switch (c.kind) {
        case Address: valid = ParseIpv4(text).has_value(); break;
        case Mac: valid = ParseMac(text).has_value(); break;
        case Port: valid = ParsePort(text).has_value(); break;
        // An empty card text is valid, unlike an empty address or port, because a card may be left
        // out. The highest number is 4294967294: one more would be FF FF FF FF on the wire, the
        // bytes the terminal record tests expect for a card that was not given.
        case Card: valid = CardNumberValid(text); break;
        }
        EXPECT_EQ(valid, c.valid) << int(c.kind) << " " << c.text;
    }
    EXPECT_EQ(*ParseIpv4("10.0.1.254"), (std::array<std::uint8_t, 4>{10, 0, 1, 254}));
    EXPECT_EQ(*ParseMac("00-1a-2B-3c-4D-ff"), (std::array<std::uint8_t, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}));
    EXPECT_EQ(*ParsePort("5010"), 5010);
}

TEST(TerminalInput, TheMacEditorKeepsTheTerminalsOwnPrefix)
{
    // The prefix comes from bytes 8 to 10 of the terminal's network block, printed as two
    // upper-case hex digits each with a dash behind them.
    std::array<std::uint8_t, 27> net{};
    net[8] = 0x00;
    net[9] = 0x1B;
    net[10] = 0xC9;
    const QString prefix = MacPrefix(net);
    EXPECT_EQ(prefix, "00-1B-C9-");
    QString typed;
    // The position handed over is the number of characters accepted so far. While it lies inside
    // the prefix, the editor answers with the prefix character whatever was pressed, so the z keys
    // spell out the prefix. After it "a" becomes "A", and "x" gives a null QChar, which adds
    // nothing and leaves the position where it was.
    for (QChar key : QStringLiteral("zzzzzzzzzab-12x3"))
        if (const QChar put = MacEditorKey(typed.size(), key, prefix); !put.isNull())
            typed += put;
    EXPECT_EQ(typed, "00-1B-C9-AB-123"); // fixed up to the third octet, then hex digits and "-" only
}

TEST(TerminalInput, TheGprsBlockInBothFormats)
{
    TGprsForm form;
    // Both this name and the 50-character user name are longer than either format can hold, so the
    // length bytes below show where each format cuts.
    form.GPRSName = QString(40, QLatin1Char('a'));
    form.SEsIP = {10, 0, 0, 2};
    form.SEIPPort = 5011;
    form.SEIP = {172, 16, 1, 9};
    form.EUserName = QString(50, QLatin1Char('u'));
    form.EPassword = QStringLiteral("pw");
    form.TBEnabled = true;
    struct Case
    {
        int format, apn, account;
    } cases[] = {{1, 16, 40}, {2, 32, 18}};
    for (const Case &c : cases) {
        form.format = c.format;
        const auto b = GprsBlock(form);
        // Byte 0 is the length and the text starts at byte 1, so its last character sits at the
        // index equal to the length. In format 1 that is b[16], with b[17] zero; in format 2 it is
        // b[32], and b[33] already belongs to the address.
        EXPECT_EQ(b[0], c.apn) << c.format;
        EXPECT_EQ(b[1], 'a');
        EXPECT_EQ(b[static_cast<std::size_t>(c.apn)], 'a');
        if (c.apn < 32) {
            EXPECT_EQ(b[static_cast<std::size_t>(c.apn) + 1], 0); // nothing past the cut
        }
        EXPECT_EQ((std::array<std::uint8_t, 4>{b[33], b[34], b[35], b[36]}), (std::array<std::uint8_t, 4>{10, 0, 0, 2}));
        // The port is stored high byte first: 5011 is 0x1393, so 0x13 and then 0x93.
        EXPECT_EQ(b[37], 5011 >> 8);
        EXPECT_EQ(b[38], 5011 & 0xFF);
        EXPECT_EQ((std::array<std::uint8_t, 4>{b[39], b[40], b[41], b[42]}), (std::array<std::uint8_t, 4>{172, 16, 1, 9}));
        EXPECT_EQ(b[43], c.account);
        EXPECT_EQ(b[84], 2);
        EXPECT_EQ(b[85], 'p');
        EXPECT_EQ(b[125], 1);
        EXPECT_EQ(b[126], 255);
        EXPECT_EQ(b[127], c.format);
        // Reading the block back gives the texts as they were cut, not as they were typed.
        const TGprsForm back = GprsFormFromBlock(b);
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.GPRSName, QString(c.apn, QLatin1Char('a')));
        EXPECT_EQ(back.EUserName, QString(c.account, QLatin1Char('u')));
        EXPECT_EQ(back.EPassword, "pw");
        EXPECT_EQ(back.SEIPPort, 5011);
        EXPECT_EQ(back.SEIP, form.SEIP);
        EXPECT_TRUE(back.TBEnabled);
    }
}

// No terminal takes GPRS settings: the dialog says so and stays open.
TEST(TerminalInput, TheGprsDialogEndsWithItsFailure)
{
    ScriptedOperator op;
    TGprsDialog dialog(op, "1(T1)");
    dialog.form.GPRSName = "cmnet";
    EXPECT_FALSE(dialog.Ok());
    // An ASSERT, because the next lines index the first entry.
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(op.informed[0].endsWith(QString::fromUtf8("设置参数失败！")));
    EXPECT_EQ(op.pictures[0], InfoPicture::Failure);
}

TEST(TerminalInput, AModelPictureOnlyForAPlainModelText)
{
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    // The path goes in without a trailing slash, while the expectations below rely on AppDir()
    // ending in one.
    SetAppDir(app.path());
    ASSERT_TRUE(QDir().mkpath(app.path() + "/dist/static"));
    // x.png also lies one folder above the pictures, so "../x" would reach a real file if the
    // model text were simply joined to the path.
    for (const char *file : {"/dist/static/KR+49_27-A.png", "/dist/x.png", "/dist/static/x.png"}) {
        QFile f(app.path() + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ModelPicturePath("KR+49_27-A"), AppDir() + "dist/static/KR+49_27-A.png");
    EXPECT_EQ(ModelPicturePath("x"), AppDir() + "dist/static/x.png");
    // "x/../x" would lead back to an existing picture and is still refused for its form. "J8QEX"
    // is a plain text but has no file, so a missing picture gives the empty path as well.
    for (const char *model : {"../x", "..", "x/../x", "x.png", "K R", "", "J8QEX"})
        EXPECT_EQ(ModelPicturePath(model), QString()) << model;
}

} // namespace
