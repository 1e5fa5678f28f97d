// The card text, its scramble and its writing block by block onto the simulated 1K card.
#include "gui_environment.h"
#include "management/enrolment/cardcommands.h"
#include "management/enrolment/carddata.h"
#include "platform/cardreader.h"
#include "tools/cardreader_sim.h"
#include "tools/usbterminal_sim.h"

#include <QTemporaryDir>

using stlx::sim::CardReaderSimulator;

namespace {

// Twelve hex digits for a six-byte key. The tests give it to the simulated card as well, and a
// sector opens when the two agree.
const char *const SectorKey = "3A7C19E2B05D";

// The blocks of a card text, by their sizes in hex digits.
struct Blocks
{
    // The sizes add up to 1120 digits, or 35 card blocks of 32 digits. mid() returns a shorter
    // text past the end without complaint, so the tests check the total length before they cut.
    QString a, b, c, d, e, f, g, h;
    explicit Blocks(const QString &t)
        : a(t.mid(0, 32)), b(t.mid(32, 32)), c(t.mid(64, 32)), d(t.mid(96, 64)), e(t.mid(160, 128)), f(t.mid(288, 64)),
          g(t.mid(352, 384)), h(t.mid(736, 384))
    {
    }
};

// Fixed dates and a fixed clock time, so that the expected digits can be written out as literals.
TCardHolder Holder()
{
    TCardHolder h;
    h.userId = "1234";
    h.password = "123456";
    h.verifyMode = 1;
    h.birthDate = QDate(1990, 5, 17);
    h.now = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 59));
    h.name = "Ann";
    h.terminalPassword = "529381";
    return h;
}

QString Zeros(int n)
{
    return QString(n, '0');
}

} // namespace

TEST(CardDataTest, EncryptionIsTheProgramsScrambleWithItsConstants)
{
    // With a zero enbyte the key bytes are those of the masks alone: AE 94 91.
    EXPECT_EQ(Encryption("000000", TEnbyte{}), "AE9491");
    // Four bytes are enough here, though a real template is far longer.
    const TEnbyte e = CardEnbyte(QByteArray("\x01\x80\xFF\x10", 4));
    const QString scrambled = Encryption("61E240", e);
    ASSERT_EQ(scrambled.size(), 6);
    EXPECT_NE(scrambled, "61E240");
    // Encryption is its own inverse: applied twice with the same enbyte it returns the plain
    // digits.
    EXPECT_EQ(Encryption(scrambled, e), "61E240") << "the terminal undoes it with the same key";
    EXPECT_NE(Encryption("61E240", TEnbyte{}), scrambled) << "the key follows the finger template";
    // Exactly six hex digits are accepted. One too few, one too many, a letter beyond F and an
    // empty text each give an empty result.
    for (const char *bad : {"61E24", "61E2400", "61E24G", ""})
        EXPECT_EQ(Encryption(bad, e), "") << bad;
}

TEST(CardDataTest, LayoutBlocksByCase)
{
    const TCardHolder base = Holder();
    const QString layout = CardDataLayout(base);
    // A fatal check, because every block below is cut by position and one missing digit would
    // shift all that follow.
    ASSERT_EQ(layout.size(), CardDataDigits);
    const Blocks b(layout);
    // The number is filled up with zeros to eight digits, "00001234", and each digit is written as
    // its ASCII code: '0' is 30, '4' is 34. That takes 16 digits; zeros fill the other 16.
    EXPECT_EQ(b.a, "3030303031323334" + Zeros(16));
    // Password "123456": length 6, value 1E240, scrambled with no template; ordinary user, card +
    // finger, "01", no fingers.
    EXPECT_EQ(b.b, Encryption("61E240", TEnbyte{}) + "00" + "01" + "01" + "0" + Zeros(19));
    // Begins with the birth date as yyyymmdd and then the current time down to the hour, so
    // 14:05:59 leaves "14".
    EXPECT_EQ(b.c, "19900517"
                   "2024030914"
                   "2020010101"
                   "A560");
    // The name is stored twice: here by character code, two digits for a Latin letter, and in the
    // next block as UTF-8. For "Ann" the two look alike; the Chinese case below tells them apart.
    EXPECT_EQ(b.d, "416E6E" + Zeros(58));
    EXPECT_EQ(b.e, "416E6E" + Zeros(122));
    // The same packing as the user's password: length 6, then 529381 as hex 813E5, scrambled with
    // the same enbyte.
    EXPECT_EQ(b.f, Encryption("6813E5", TEnbyte{}) + Zeros(58));
    EXPECT_EQ(b.g, Zeros(384));
    EXPECT_EQ(b.h, Zeros(384));

    struct Case
    {
        const char *name;
        // Changes a copy of the base holder; `check` then looks at the blocks the change affects.
        std::function<void(TCardHolder &)> change;
        std::function<void(const Blocks &)> check;
    } cases[] = {
        {"12-digit number", [](TCardHolder &h) { h.userId = "123456789012"; },
         [](const Blocks &b) { EXPECT_EQ(b.a, "313233343536373839303132" + Zeros(8)); }},
        {"50-letter name", [](TCardHolder &h) { h.name = QString(50, 'x'); },
         [](const Blocks &b) {
             // 64 digits hold 32 letters at two digits each. The next block holds 64 bytes, so all
             // 50 letters fit there and 28 digits stay zero.
             EXPECT_EQ(b.d, QString("78").repeated(32)) << "cut after 32 letters";
             EXPECT_EQ(b.e, QString("78").repeated(50) + Zeros(28));
             EXPECT_EQ(b.c, "19900517"
                            "2024030914"
                            "2020010101"
                            "A560")
                 << "the blocks keep their places";
         }},
        {"Chinese name", [](TCardHolder &h) { h.name = QString::fromUtf8("李雷"); },
         [](const Blocks &b) {
             // Four digits for each character, its UTF-16 code: U+674E and U+96F7.
             EXPECT_EQ(b.d, "674E"
                            "96F7"
                                + Zeros(56));
             // The same two characters in UTF-8, three bytes each.
             EXPECT_EQ(b.e, "E69D8E"
                            "E99BB7"
                                + Zeros(116));
         }},
        {"administrator with card and password, no password, no birth date",
         [](TCardHolder &h) {
             h.administrator = true;
             h.verifyMode = 3;
             h.password.clear();
             h.birthDate = QDate();
         },
         [](const Blocks &b) {
             // The seven digits behind the scrambled password: "01" for the administrator, "02"
             // for verify mode 3, the constant "01" and "0" for no fingers. The mode is
             // translated, not copied: 1 gives "01" but 3 gives "02".
             EXPECT_EQ(b.b.mid(6, 7), "0102010");
             // No password counts as length 0 and value 0.
             EXPECT_EQ(b.b.left(6), Encryption("000000", TEnbyte{}));
             // An invalid date is written as 30 December 1899, day zero of the OLE date count,
             // which keeps the field at eight digits.
             EXPECT_TRUE(b.c.startsWith("18991230"));
         }},
        {"both fingers",
         [](TCardHolder &h) {
             h.finger0 = QByteArray(338, '\x5A');
             // A first byte unlike the rest shows whether the enbyte and the finger block start at
             // the beginning of the template.
             h.finger0[0] = '\x01';
             h.finger1 = QByteArray(100, '\x33');
         },
         [](const Blocks &b) {
             // Built from the first ten bytes alone: the rest of the 338-byte template must not
             // influence the key.
             const TEnbyte e = CardEnbyte(QByteArray(1, '\x01') + QByteArray(9, '\x5A'));
             // The last digit tells which templates follow: 0 none, 2 the second alone, 3 both.
             EXPECT_EQ(b.b.left(13), Encryption("61E240", e) + "0001013");
             EXPECT_EQ(b.f.left(6), Encryption("6813E5", e));
             EXPECT_EQ(b.g, "01" + QString("5A").repeated(191)) << "the first 192 bytes";
             EXPECT_EQ(b.h, QString("33").repeated(100) + Zeros(184)) << "a short template is padded";
         }},
        {"second finger only", [](TCardHolder &h) { h.finger1 = QByteArray(338, '\x01'); },
         [](const Blocks &b) {
             EXPECT_EQ(b.b.mid(12, 1), "2");
             EXPECT_EQ(b.b.left(6), Encryption("61E240", TEnbyte{})) << "enbyte comes from finger 0 only";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy each time, so that the changes of one case don't reach the next.
        TCardHolder h = base;
        c.change(h);
        const QString text = CardDataLayout(h);
        ASSERT_EQ(text.size(), CardDataDigits);
        c.check(Blocks(text));
    }
}

TEST(CardDataTest, LayoutsAreWrittenBlockByBlockAndReadBackFromTheCard)
{
    ManualClock clock;
    stlx::sim::UsbTerminalSimulator drives;
    for (const QString &userId : {QString("1234"), QString("123456789012")}) {
        SCOPED_TRACE(userId.toStdString());
        TCardHolder h = Holder();
        h.userId = userId;
        h.name = QString(50, 'q');
        h.finger0 = QByteArray(338, '\x21');
        const QString text = CardDataLayout(h);

        // A reader per text, so the counts of blocks and beeps start at zero.
        CardReaderSimulator reader;
        reader.SetCardKey(SectorKey);
        reader.serial = 0;
        // Copied as bytes so that their order in memory is 11 22 33 44 on any processor. Read with
        // the first byte highest, that is hex 11223344, or 287454020.
        std::memcpy(&reader.serial, "\x11\x22\x33\x44", 4); // as the reader writes it into memory
        CardCommands cards(&reader, drives, clock);
        std::uint32_t number = 0;
        ASSERT_EQ(cards.g_writecard(text, SectorKey, &number), 0);
        EXPECT_EQ(number, 287454020u);
        EXPECT_EQ(QString::fromStdString(reader.DataHex(CardDataDigits)), text);
        // 35 blocks of data and a last one of zeros: blocks 1, 2, 4, 5, 6, 8, ... up to 48.
        EXPECT_EQ(reader.blocksWritten, 36);
        EXPECT_EQ(reader.BlockHex(48), std::string(32, '0'));
        EXPECT_EQ(reader.BlockHex(49), std::string(32, '0'));
        EXPECT_EQ(reader.journal.back(), "dc_exit");
        EXPECT_FALSE(reader.readerOpen);
        EXPECT_EQ(reader.beeps, 4);
        PictureOperator op;
        EXPECT_EQ(cards.ReadCardNumber(op), std::optional<std::uint32_t>(number)) << "reading gives the written card's number";
    }
}

TEST(CardDataTest, WritingFailuresGiveTheirCodesAndCloseTheReader)
{
    ManualClock clock;
    stlx::sim::UsbTerminalSimulator drives;
    const QString text = CardDataLayout(Holder());
    struct Case
    {
        const char *name;
        std::function<void(CardReaderSimulator &)> setup;
        QString text;
        // Failures before the first write have named codes; later ones give a block number. A
        // refused write gives that block, and a sector that cannot be opened gives its first
        // block: 8 for sector 2, 4 * 5 = 20 for sector 5.
        int code;
        // Whether the reader was opened at all. If so, it must be closed exactly once; a text that
        // is too short is turned down before the reader is touched.
        bool initialised;
    } cases[] = {
        {"text shorter than a block", [](CardReaderSimulator &) {}, text.left(31), CardTextTooShort, false},
        {"no reader", [](CardReaderSimulator &r) { r.attached = false; }, text, CardNoReader, false},
        {"configuring fails", [](CardReaderSimulator &r) { r.failConfig = true; }, text, CardConfigFailed, true},
        {"no card", [](CardReaderSimulator &r) { r.cardPresent = false; }, text, CardNotPresent, true},
        {"the card carries another key", [](CardReaderSimulator &r) { r.SetCardKey("FFFFFFFFFFFF"); }, text,
         CardFirstSectorRefused, true},
        {"the reader refuses block 6", [](CardReaderSimulator &r) { r.failWriteAtBlock = 6; }, text, 6, true},
        // Blocks 1, 2, 4, 5 and 6 are written, then the card is gone: the next sector cannot be opened.
        {"the card removed mid-write", [](CardReaderSimulator &r) { r.removeAfterWrites = 5; }, text, 8, true},
        {"a sector of the card with another key", [](CardReaderSimulator &r) { std::memset(r.card[4 * 5 + 3].data(), 0xAB, 6); },
         text, 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardReaderSimulator reader;
        // Set before the case's own setup, which may replace the key.
        reader.SetCardKey(SectorKey);
        c.setup(reader);
        CardCommands cards(&reader, drives, clock);
        EXPECT_EQ(cards.g_writecard(c.text, SectorKey), c.code);
        EXPECT_FALSE(reader.readerOpen);
        EXPECT_EQ(std::count(reader.journal.begin(), reader.journal.end(), "dc_exit"), c.initialised ? 1 : 0);
    }
    // Without the reader library there is no reader either.
    CardCommands none(nullptr, drives, clock);
    EXPECT_EQ(none.g_writecard(text, SectorKey), CardNoReader);
}

TEST(CardDataTest, TheReaderLibraryIsLoadedFromTheProgramFolder)
{
    QTemporaryDir dir;
    // The file name is appended directly, hence the slash at the end.
    const QString folder = dir.path() + "/";
    EXPECT_EQ(LoadCardReaderLibrary(folder), nullptr) << "no library: no reader";
    EXPECT_EQ(LoadCardReaderLibrary(QString()), nullptr);

    InstallLibrary(STLX_CARD_READER, folder, CardReaderLibraryFile);
    std::unique_ptr<CardReaderLibrary> library = LoadCardReaderLibrary(folder);
    ASSERT_NE(library, nullptr);
    // Opening a library that is already loaded gives the same instance, so the simulator reached
    // through this handle is the one that `library` calls.
    void *standIn = ::dlopen(QFile::encodeName(folder + CardReaderLibraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(standIn, nullptr);
    auto &reader = *static_cast<CardReaderSimulator *>(reinterpret_cast<void *(*)()>(::dlsym(standIn, "Dcrf32Sim_Reader"))());
    reader.SetCardKey(SectorKey);

    ManualClock clock;
    stlx::sim::UsbTerminalSimulator drives;
    CardCommands cards(library.get(), drives, clock);
    const QString text = CardDataLayout(Holder());
    EXPECT_EQ(cards.g_writecard(text, SectorKey), 0);
    EXPECT_EQ(QString::fromStdString(reader.DataHex(CardDataDigits)), text);
    EXPECT_EQ(reader.journal.front(), "dc_init 100 115200");
    EXPECT_TRUE(std::find(reader.journal.begin(), reader.journal.end(), "dc_config_card 65") != reader.journal.end());
    // The checks on `reader` have to come before this: the object lives inside the loaded library,
    // which can be unloaded once both handles are given back.
    library.reset();
    ::dlclose(standIn);
}
