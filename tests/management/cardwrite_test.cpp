// The editor's card writing with the employee's stored templates and the terminal password, the card
// settings, and the photo face template stored at once or at the save, on both databases.
#include "core/language.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "dbtest.h"
#include "gui_environment.h"
#include "management/enrolment/cardcommands.h"
#include "management/enrolment/cardsettings.h"
#include "management/enrolment/enrolmentfiles.h"
#include "management/enrolment/faceenrolment.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tools/cardreader_sim.h"
#include "tools/usbterminal_sim.h"

#include <QBuffer>
#include <QImageWriter>

using stlx::sim::CardReaderSimulator;

namespace {

// These tests write an employee card through CardCommands against a simulated reader and compare
// the digits on the card with the layout expected for the holder. The fixture opens a fresh
// database and prepares a card with a key and serial number, plus a holder without templates or a
// terminal password. Each card test ticks a terminal first, because a write without one is
// refused. The card settings are also changed and read back, and the photo face template is
// followed from the chosen picture to the database.
class CardWriteTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        // This is the key CardSectorKey returns while no setting is stored, so a write succeeds
        // without any card settings.
        m_reader.SetCardKey("3A7C19E2B05D");
        // The bytes are copied by count because the first is zero and would end a C string. Read
        // with the most significant byte first they are 0x000A2C2A, or 666666, the number a
        // successful write returns.
        std::memcpy(&m_reader.serial, "\x00\x0A\x2C\x2A", 4);
        m_holder.userId = "77";
        m_holder.password = "4321";
        m_holder.name = "Bo";
        m_holder.birthDate = QDate(1985, 1, 2);
        m_holder.now = QDateTime(QDate(2024, 6, 1), QTime(8, 0));
    }
    // A failed assertion in this helper leaves only the helper; the calling test goes on.
    void CheckTerminal(bool checked)
    {
        TMemTable &cards = DM->MemDeviceCard;
        cards.open();
        ASSERT_TRUE(cards.append());
        cards.setValue("clientnumber", 1);
        cards.setValue("checked", checked);
        ASSERT_TRUE(cards.post());
    }
    void TerminalWithPassword(const QString &password)
    {
        // The password is stored scrambled, as the terminal list keeps it, so the card write has
        // to unscramble it before use.
        Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,CommPWD,linkstatus) values(1,1,'T1',1,:p,1)",
             {{"p", ScrambleText(password, TerminalPasswordKey)}});
        ASSERT_TRUE(DM->QryDeviceList.open());
    }
    // Positions in this string count hex digits, two to a byte: mid(288, 6) is the three bytes
    // from byte 144.
    QString Written() { return QString::fromStdString(m_reader.DataHex(CardDataDigits)); }

    CardReaderSimulator m_reader;
    stlx::sim::UsbTerminalSimulator m_drives;
    ManualClock m_clock;
    PictureOperator m_op;
    TCardHolder m_holder;
};

} // namespace

TEST_P(CardWriteTest, TheEmployeesCardCarriesHisTemplatesAndTheTerminalPassword)
{
    CardCommands cards(&m_reader, m_drives, m_clock);
    // No terminal ticked: nothing is written.
    CheckTerminal(false);
    EXPECT_EQ(cards.WriteEmployeeCard(m_holder, m_op), std::nullopt);
    EXPECT_EQ(m_op.informed, QStringList({MsgBoxCaption + "|" + Msg("Msg40", "尚未选择考勤机！")}));
    // The empty journal shows that the refusal comes before the reader is used.
    EXPECT_TRUE(m_reader.journal.empty());

    CheckTerminal(true);
    TerminalWithPassword("8899");
    QByteArray finger0(338, '\x44'), finger1(338, '\x55');
    finger0[0] = '\x09';
    // The last two rows are decoys: another finger number of the same employee, and finger 0 of
    // employee 7, whose id is a prefix of 77. Taking either would change the layout compared
    // below.
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('77',0,:a),('77',1,:b),('77',10,:c),('7',0,:c)",
         {{"a", finger0}, {"b", finger1}, {"c", QByteArray(500, '\x66')}});
    m_op.informed.clear();
    EXPECT_EQ(cards.WriteEmployeeCard(m_holder, m_op), std::optional<std::uint32_t>(666666u));
    EXPECT_EQ(m_op.informed, QStringList({MsgBoxCaption + "|" + Msg("Msg269", "Write card completed.")}));

    // The templates and the password are added to a copy only. The holder passed to the write
    // lacks them, so they can only have come from the database.
    TCardHolder expected = m_holder;
    // Only the first 192 of the 338 template bytes go on the card.
    expected.finger0 = finger0.left(192);
    expected.finger1 = finger1.left(192);
    expected.terminalPassword = "8899";
    EXPECT_EQ(Written(), CardDataLayout(expected));
    // The plain text is the password's length as one digit, then its value in five hex digits:
    // 8899 has four digits and is 0x22C3, giving 4022C3. The bytes that encrypt it are derived
    // from the template of finger 0.
    EXPECT_EQ(Written().mid(288, 6), Encryption("4022C3", CardEnbyte(finger0)));
    EXPECT_EQ(Written().mid(44, 1), "3") << "both fingers";
}

// A write that cannot start says what is missing instead of a bare number.
TEST_P(CardWriteTest, AFailedWriteSaysWhatIsMissing)
{
    // With a terminal ticked, the write gets past that check and reaches the reader's own
    // failures.
    CheckTerminal(true);
    const struct
    {
        const char *name;
        std::function<void(CardReaderSimulator &)> setup;
        const char *key, *text;
    } cases[] = {
        {"no reader", [](CardReaderSimulator &r) { r.attached = false; }, "CardReaderMissing", "未找到读卡器，请连接读卡器。"},
        {"no card", [](CardReaderSimulator &r) { r.cardPresent = false; }, "CardNotOnReader",
         "读卡器上没有卡，请把卡放到读卡器上。"},
        {"the reader refuses the card type", [](CardReaderSimulator &r) { r.failConfig = true; }, "CardReaderNotReady",
         "读卡器无法读取此类卡。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps one case's fault out of the next.
        CardReaderSimulator reader;
        c.setup(reader);
        CardCommands cards(&reader, m_drives, m_clock);
        m_op.informed.clear();
        EXPECT_EQ(cards.WriteEmployeeCard(m_holder, m_op), std::nullopt);
        EXPECT_EQ(m_op.informed, QStringList({MsgBoxCaption + "|" + Msg(c.key, c.text)}));
    }
    // The code for a refused first sector is shown as block 0, while another block's code is shown
    // as its own number, such as 9.
    EXPECT_EQ(CardWriteFailureText(CardFirstSectorRefused),
              FormatText(Msg("CardBlockRefused", "卡片拒绝写入第 %d 块：扇区密钥不符，或卡片已被移开。"), {"0"}));
    EXPECT_EQ(CardWriteFailureText(9),
              FormatText(Msg("CardBlockRefused", "卡片拒绝写入第 %d 块：扇区密钥不符，或卡片已被移开。"), {"9"}));
}

TEST_P(CardWriteTest, TheCardSettingsGiveTheKeyAndTheDefaultPassword)
{
    CheckTerminal(true);
    // One object serves the whole test. It must follow the key changed below, so a key remembered
    // from construction would fail here.
    CardCommands cards(&m_reader, m_drives, m_clock);
    // No password in the terminal list: the card setting's shipped value.
    EXPECT_EQ(CardTerminalPassword(), "529381");
    EXPECT_EQ(CardSectorKey(), "3A7C19E2B05D");
    ASSERT_TRUE(cards.WriteEmployeeCard(m_holder, m_op));
    // No fingerprint is stored in this test, so the password is encrypted with the default
    // TEnbyte.
    EXPECT_EQ(Written().mid(288, 6), Encryption("6813E5", TEnbyte{}));

    // Both settings changed: stored scrambled, never in the clear.
    ASSERT_TRUE(SetCardSectorKey("0123456789ab"));
    ASSERT_TRUE(SetCardTerminalPassword("4711"));
    // A refused key must leave the stored one alone, which the read-back below confirms.
    EXPECT_FALSE(SetCardSectorKey("0123")) << "not a key";
    // The file is read directly, because the settings functions would return the values already
    // unscrambled.
    QFile ini(AttIniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray content = ini.readAll();
    EXPECT_FALSE(content.contains("0123456789AB") || content.contains("0123456789ab") || content.contains("4711"));
    EXPECT_EQ(CardSectorKey(), "0123456789AB");
    EXPECT_EQ(CardTerminalPassword(), "4711");

    // A card with the old key no longer opens; one with the new key does.
    m_op.informed.clear();
    EXPECT_EQ(cards.WriteEmployeeCard(m_holder, m_op), std::nullopt);
    EXPECT_EQ(
        m_op.informed,
        QStringList({MsgBoxCaption + "|"
                     + FormatText(Msg("CardBlockRefused", "卡片拒绝写入第 %d 块：扇区密钥不符，或卡片已被移开。"), {"0"})}));
    // The card now carries the new key, and the same write that was refused goes through.
    m_reader.SetCardKey("0123456789AB");
    ASSERT_TRUE(cards.WriteEmployeeCard(m_holder, m_op));
    EXPECT_EQ(Written().mid(288, 6), Encryption("401267", TEnbyte{}));

    // A stored key that is not one falls back to the shipped key.
    AttIni().writeString("Card", "SectorKey", ScrambleText("XYZ", TerminalPasswordKey));
    EXPECT_EQ(CardSectorKey(), "3A7C19E2B05D");
}

TEST_P(CardWriteTest, APhotoFaceTemplateIsStoredAtOnceForAStoredEmployeeElseAtTheSave)
{
    // A template left waiting by an earlier test would upset the checks on the file below.
    ResetEnrolmentTempFolder();
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString photo = m_dir.path() + "/face.jpg";
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stored template is a four-byte header followed by the picture file's own bytes. JPEG is
    // lossy, so the expected value comes from the file and not from the image.
    const QByteArray expected = QByteArray("\xF1\xF2\xF2\xF4", 4) + file.readAll();

    // Modify mode: stored as finger 13 at once and the file removed.
    RecordingView view;
    TEnrolmentFlags flags;
    m_op.files = {photo};
    ASSERT_TRUE(UploadFacePhoto("31", true, view, flags, m_op));
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='31' and Fingerid=13").toByteArray(), expected);
    EXPECT_TRUE(flags.enroFace2);
    // The path takes no employee, so a file left here could be stored for the next employee saved.
    EXPECT_FALSE(QFile::exists(PhotoFaceTemplatePath()));

    // Add mode: it waits for the editor's save; nothing is stored before.
    TEnrolmentFlags adding;
    m_op.files = {photo};
    ASSERT_TRUE(UploadFacePhoto("32", false, view, adding, m_op));
    EXPECT_TRUE(QFile::exists(PhotoFaceTemplatePath()));
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid='32'").toInt(), 0);
    EXPECT_FALSE(adding.enroFace2);
    // Storing uses up the waiting file, which is why the second call below returns false.
    ASSERT_TRUE(StorePhotoFaceTemplate("32", adding));
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='32' and Fingerid=13").toByteArray(), expected);
    EXPECT_FALSE(StorePhotoFaceTemplate("32", adding)) << "nothing waits any more";

    // Cancelled choice: nothing.
    m_op.files = {QString()};
    EXPECT_FALSE(UploadFacePhoto("33", true, view, flags, m_op));
    ResetEnrolmentTempFolder();
}

STLX_BOTH_KINDS(CardWriteTest);
