// Scanner enrolment through the scanner-library stand-ins loaded from the program folder, the saved
// template rows and the template cache, on both databases.
#include "core/settings.h"
#include "dbtest.h"
#include "gui_environment.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/fingerenrolment.h"
#include "management/enrolment/templatecache.h"
#include "platform/appdir.h"
#include "platform/fingerscanner.h"
#include "tools/scanner_sim.h"

#include <memory>

using stlx::sim::ScannerSimulator;

namespace {

// Copies the first n bytes, so the result stays valid after the array is gone; n must not exceed
// 256.
QByteArray Bytes(const std::array<std::uint8_t, 256> &t, int n = 256)
{
    return QByteArray(reinterpret_cast<const char *>(t.data()), n);
}

// The stored row of a finger enrolled with the same finger twice.
QByteArray StoredRow(int finger)
{
    // A row keeps only the first 169 of the 256 bytes of each press, so two presses make 338
    // bytes.
    const QByteArray half = Bytes(ScannerSimulator::TemplateOf(finger), 169);
    return half + half;
}

// Each test starts with a fresh database, an empty cache and an enrolment that works on the
// fixture's clock, view and flags. SetUp installs no scanner library, so a test chooses which one
// is present, and when, through InstallFirst and InstallSecond.
class ScannerEnrolmentTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        BaseSet.Enable1N = true;
        // BaseSet and TemplateCache are globals that outlive a test. With LoadedFP false, the next
        // opening of the scanner loads the cache from this test's own database rather than relying
        // on entries of the test before.
        BaseSet.LoadedFP = false;
        TemplateCache.clear();
        m_flags.templates = TEnrolledTemplates();
        // Built before any library is in the folder, so the tests also depend on libraries being
        // looked up later than construction.
        m_scanners = std::make_unique<ProgramFolderScanners>(AppDir());
        m_enrolment = std::make_unique<FingerprintEnrolment>(*m_scanners, m_clock, m_view, m_flags);
    }
    void TearDown() override
    {
        m_enrolment.reset();
        m_scanners.reset();
        m_first.reset();
        m_second.reset();
        BaseSet.LoadedFP = false;
        DbTest::TearDown();
    }

    ScannerStandIn &InstallFirst()
    {
        InstallLibrary(STLX_FIRST_SCANNER, AppDir(), FirstScannerLibraryFile);
        m_first = std::make_unique<ScannerStandIn>(AppDir() + FirstScannerLibraryFile);
        return *m_first;
    }
    ScannerStandIn &InstallSecond()
    {
        InstallLibrary(STLX_SECOND_SCANNER, AppDir(), SecondScannerLibraryFile);
        m_second = std::make_unique<ScannerStandIn>(AppDir() + SecondScannerLibraryFile);
        return *m_second;
    }
    void StoreFinger(const QString &userId, int fingerId, const QByteArray &templ)
    {
        Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values(:u,:f,:t)",
             {{"u", userId}, {"f", fingerId}, {"t", templ}});
    }
    QByteArray Press(int finger, int n)
    {
        // Takes all 256 bytes of one press, not the 169 that reach the database; n is 0 for the
        // first press and 1 for the second.
        return QByteArray(reinterpret_cast<const char *>(m_flags.templates.press(finger, n)), 256);
    }

    // Waits are measured as differences of this clock's now, in milliseconds, so a ten-second
    // timeout does not depend on real time.
    ManualClock m_clock;
    RecordingView m_view;
    TEnrolmentFlags m_flags;
    std::unique_ptr<ScannerStandIn> m_first, m_second;
    std::unique_ptr<ProgramFolderScanners> m_scanners;
    std::unique_ptr<FingerprintEnrolment> m_enrolment;
};

} // namespace

TEST_P(ScannerEnrolmentTest, TwoPressesWithTheFingerLiftedBetweenAreEnrolledAndSaved)
{
    ScannerStandIn &scanner = InstallFirst();
    // The script lists what the scanner sees in turn: finger 7 three times, no finger twice, then
    // finger 7 three times. The gap is essential, since a finger that is never lifted does not
    // count as the second press and ends in a timeout.
    scanner.script("7*3 0*2 7*3");

    EXPECT_EQ(m_enrolment->EnrolOnScanner(0, "5"), EnrolResult::Enrolled);
    EXPECT_TRUE(m_flags.enro && m_flags.enro1 && m_flags.ViewFPFlag);
    EXPECT_FALSE(m_flags.enro2);
    EXPECT_TRUE(m_view.ticked[0]);
    EXPECT_EQ(m_view.presses[0].size(), QSize(256, 280));
    EXPECT_EQ(m_view.presses[1].size(), QSize(256, 280));
    EXPECT_EQ(Press(0, 0), Bytes(ScannerSimulator::TemplateOf(7)));
    EXPECT_EQ(Press(0, 1), Bytes(ScannerSimulator::TemplateOf(7)));
    EXPECT_EQ(m_view.statuses.last(), Msg("Msg92", "指纹仪连接正常"));
    EXPECT_EQ(m_view.instructions.first(), Msg("Msg94", "请按手指..."));
    // The prompt is repeated with the seconds left, and the full ten appear first as a suffix.
    EXPECT_TRUE(m_view.instructions.contains(Msg("Msg94", "请按手指...") + "10s"));
    EXPECT_TRUE(m_view.instructions.contains(Msg("Msg150", "请再按手指...")));
    EXPECT_EQ(m_view.instructions.last(), Msg("Msg95", "登记成功！"));
    EXPECT_EQ(m_view.enrolling, std::vector<bool>({true, false}));
    // The cache was loaded at the open (empty), the light went on and everything was closed again.
    EXPECT_TRUE(BaseSet.LoadedFP);
    EXPECT_EQ(m_view.mainStatus.first(), Msg("Msg153", "正在加载指纹模板..."));
    // The order matters as much as the calls: the light goes on only after the device is open and
    // off before it is closed. No MatchN is expected, as the cache is empty here.
    EXPECT_EQ(scanner.journal(), QStringList({"FindDevice", "OpenDevice 0", "OpenLED 0", "Match 9 30", "Match 9 30", "CloseLED 0",
                                              "CloseDevice 0"}));
    EXPECT_FALSE(m_enrolment->LinkFinger());

    ASSERT_TRUE(SaveUserTemplate(0, "5", m_flags.templates));
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='5' and Fingerid=0").toByteArray(), StoredRow(7));
    // Saving also adds the finger to the loaded cache, which goes from 0 to 1 entry without a
    // reload, so later enrolments can be compared with it.
    ASSERT_EQ(TemplateCache.count, 1);
    EXPECT_EQ(TemplateCache.ids.at(0), "5");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(TemplateCache.slot(0)), 256), Bytes(ScannerSimulator::TemplateOf(7)));
}

TEST_P(ScannerEnrolmentTest, NoFingerWithinTenSecondsEndsTheEnrolmentAndStoresNothing)
{
    // The cases fail at different stages: no first press, a first press without the lift that the
    // second needs, and a finger from which no template comes. The count of 100000 is there to
    // outlast the ten seconds.
    struct Case
    {
        const char *name, *script;
        int processFailures;
    } cases[] = {{"nothing on the scanner", "", 0},
                 {"the finger never lifted for the second press", "7*100000", 0},
                 {"no template can be made", "7*100000", 100000}};
    InstallFirst();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_first->script(c.script);
        m_first->processFailures(c.processFailures);
        // A new view per case, so that the last instruction and the last enrolling state cannot
        // come from the case before.
        m_view = RecordingView();
        const qint64 start = m_clock.now;
        EXPECT_EQ(m_enrolment->EnrolOnScanner(1, "5"), EnrolResult::TimedOut);
        EXPECT_EQ(m_view.instructions.last(), Msg("Msg149", "登记超时！"));
        EXPECT_EQ(m_view.enrolling.back(), false);
        EXPECT_FALSE(m_enrolment->IsEnrolling());
        EXPECT_FALSE(m_flags.enro || m_flags.enro2);
        // The press that timed out waited just over ten seconds, and not a second more.
        EXPECT_GT(m_clock.now - start, 10000);
        // The time runs from the start of the enrolment. In the second case it therefore includes
        // the accepted first press, which must be quick enough for the total to stay under 11000
        // ms.
        EXPECT_LT(m_clock.now - start, 11000);
    }
    // Nothing enrolled: an all-zero template makes no row.
    EXPECT_FALSE(SaveUserTemplate(1, "5", m_flags.templates));
    EXPECT_EQ(Scalar("select count(*) from UserFinger").toInt(), 0);
}

TEST_P(ScannerEnrolmentTest, ClosingTheEditorEndsAnEnrolmentWithoutAMessage)
{
    // The editor closes three seconds into the first press.
    struct ClosingClock : ManualClock
    {
        FingerprintEnrolment *enrolment = nullptr;
        qint64 closeAt = 0;
        // Stops the enrolment from inside its own wait, as a window closed during that wait would.
        // StopEnrolling must therefore work while EnrolOnScanner is still on the call stack.
        void Delay(int ms) override
        {
            ManualClock::Delay(ms);
            if (now >= closeAt)
                enrolment->StopEnrolling();
        }
    } clock;
    InstallFirst().script("");
    // The fixture's enrolment is bound to m_clock, so a second one is built on the closing clock;
    // it shares the scanners, view and flags.
    FingerprintEnrolment enrolment(*m_scanners, clock, m_view, m_flags);
    // Both fields must be set before the enrolment starts: with closeAt still 0 the first Delay
    // would already call through the null pointer.
    clock.enrolment = &enrolment;
    clock.closeAt = clock.now + 3000;
    EXPECT_EQ(enrolment.EnrolOnScanner(0, "5"), EnrolResult::Stopped);
    // closeAt minus 3000 is the start, so the enrolment must return within 100 ms of the closing.
    EXPECT_LT(clock.now - (clock.closeAt - 3000), 3100);
    EXPECT_FALSE(m_view.instructions.contains(Msg("Msg149", "登记超时！")));
    EXPECT_FALSE(m_view.instructions.last().startsWith(Msg("Msg95", "登记成功！")));
    EXPECT_EQ(m_view.enrolling.back(), false);
    EXPECT_FALSE(m_flags.enro);
}

TEST_P(ScannerEnrolmentTest, RefusedPressesStartAgainAfterASecond)
{
    // Each refused script holds two attempts. "7 0 8 7 0 7" gives finger 7 then 8, which differ,
    // and after the refusal 7 twice, which is enrolled. Finger 9 is refused for employee 5 because
    // employee 3 owns it, yet accepted for employee 3. Finger 11 is refused as finger 1 because it
    // already stands as finger 0 of the same employee.
    struct Case
    {
        const char *name;
        QString userId;
        int finger;
        const char *script;
        int otherFingerSecondPress; // finger 0's second press already enrolled (0: none)
        const char *refusalKey;     // nullptr: accepted at once
        const char *refusalText;
        int enrolled;
    } cases[] = {
        {"presses that differ", "5", 0, "7 0 8 7 0 7", 0, "Msg151", "两次手指比对失败，需要重新登记！", 7},
        {"another employee's finger", "5", 0, "9 0 9 10 0 10", 0, "Msg152", "指纹重复，需要重新登记！", 10},
        {"the employee's own finger again", "3", 0, "9 0 9", 0, nullptr, nullptr, 9},
        {"the first finger as the second", "5", 1, "11 0 11 12 0 12", 11, "Msg152", "指纹重复，需要重新登记！", 12},
    };
    // Stored before the first enrolment, since opening the scanner loads the cache from the table.
    // No case saves its result, so this stays the one stored finger throughout.
    StoreFinger("3", 0, StoredRow(9));
    ScannerStandIn &scanner = InstallFirst();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Presses left over from the case before could otherwise count as the employee's other
        // finger.
        m_flags.templates = TEnrolledTemplates();
        if (c.otherFingerSecondPress) {
            const auto t = ScannerSimulator::TemplateOf(c.otherFingerSecondPress);
            std::copy(t.begin(), t.end(), m_flags.templates.press(0, 1));
        }
        scanner.script(c.script);
        m_view = RecordingView();
        const qint64 start = m_clock.now;
        EXPECT_EQ(m_enrolment->EnrolOnScanner(c.finger, c.userId), EnrolResult::Enrolled);
        EXPECT_EQ(Press(c.finger, 0), Bytes(ScannerSimulator::TemplateOf(c.enrolled)));
        EXPECT_EQ(Press(c.finger, 1), Bytes(ScannerSimulator::TemplateOf(c.enrolled)));
        const QString refused1 = Msg("Msg151", "两次手指比对失败，需要重新登记！");
        const QString refused2 = Msg("Msg152", "指纹重复，需要重新登记！");
        if (c.refusalKey) {
            // The colours are recorded in step with the instructions, so one index serves both.
            // The ASSERT keeps a missing message, index -1, from being used in the lookups below.
            const int at = m_view.instructions.indexOf(Msg(c.refusalKey, c.refusalText));
            ASSERT_GE(at, 0);
            EXPECT_EQ(m_view.instructionColours.at(at), InfoColour::Red);
            // A second of pause, then the first prompt again.
            EXPECT_EQ(m_view.instructions.at(at + 1), Msg("Msg94", "请按手指..."));
            EXPECT_GE(m_clock.now - start, 1000);
        } else {
            EXPECT_FALSE(m_view.instructions.contains(refused1) || m_view.instructions.contains(refused2));
            // An accepted enrolment has no pause, so staying under a second proves that no refusal
            // was made.
            EXPECT_LT(m_clock.now - start, 1000);
        }
        EXPECT_EQ(m_view.instructions.last(), Msg("Msg95", "登记成功！"));
    }
}

TEST_P(ScannerEnrolmentTest, TheSecondLibraryEnrolsWithItsShorterCalls)
{
    // Gives the cache one template, so a MatchN call is expected in the journal below, between the
    // two Match calls.
    StoreFinger("3", 0, StoredRow(9));
    ScannerStandIn &second = InstallSecond();
    second.script("20 0 20");

    EXPECT_EQ(m_enrolment->EnrolOnScanner(0, "5"), EnrolResult::Enrolled);
    // fingermode() tells which library is in use: true for the second, false for the first.
    EXPECT_TRUE(m_enrolment->fingermode());
    EXPECT_EQ(Press(0, 0), Bytes(ScannerSimulator::TemplateOf(20)));
    // No light and no close in that library; the match calls without the range argument.
    EXPECT_EQ(second.journal(), QStringList({"FindDevice", "OpenDevice 0", "Match 9", "MatchN 1 9", "Match 9"}));

    // With both present, the first library is asked first and used when it finds a scanner.
    ScannerStandIn &first = InstallFirst();
    first.script("21 0 21");
    EXPECT_EQ(m_enrolment->EnrolOnScanner(1, "5"), EnrolResult::Enrolled);
    EXPECT_FALSE(m_enrolment->fingermode());
    EXPECT_EQ(Press(1, 0), Bytes(ScannerSimulator::TemplateOf(21)));
}

TEST_P(ScannerEnrolmentTest, WithoutAScannerThePollReportsNoneUntilOneIsThere)
{
    const QString noScanner = Msg("Msg93", "指纹仪未连接！");
    // Three different causes must give the same message: no library in the folder, a library that
    // finds no device, and a device that cannot be opened.
    EXPECT_FALSE(m_enrolment->PollScanner());
    EXPECT_EQ(m_view.statuses.last(), noScanner);
    EXPECT_EQ(m_enrolment->EnrolOnScanner(0, "5"), EnrolResult::NoScanner);
    EXPECT_FALSE(m_flags.ViewFPFlag);

    ScannerStandIn &scanner = InstallFirst();
    scanner.attached(0);
    EXPECT_FALSE(m_enrolment->PollScanner());
    EXPECT_EQ(m_view.statuses.last(), noScanner);
    scanner.attached(1);
    scanner.failOpen(true);
    EXPECT_FALSE(m_enrolment->PollScanner());
    EXPECT_EQ(m_view.statuses.last(), noScanner);
    scanner.failOpen(false);

    // Attached: the next tick finds it, and leaves it closed.
    EXPECT_TRUE(m_enrolment->PollScanner());
    EXPECT_EQ(m_view.statuses.last(), Msg("Msg92", "指纹仪连接正常"));
    // Only the last two entries are compared, so calls from the earlier failed polls do not
    // matter.
    EXPECT_EQ(scanner.journal().mid(scanner.journal().size() - 2), QStringList({"CloseLED 0", "CloseDevice 0"}));
    EXPECT_FALSE(m_enrolment->LinkFinger());
}

TEST_P(ScannerEnrolmentTest, CacheHoldsTheFirstTenThousandInNumericIdOrder)
{
    // 10,001 employees with one finger each, stored in batches in an order that is not the numeric one;
    // employee 2 also has an empty template row, which the load removes.
    QList<int> ids;
    for (int id = 10001; id >= 1; --id)
        ids << id;
    // Writes the id into the first three bytes, highest first, so that a cached template can be
    // traced to its owner: 10001 is 0x2711 and gives 00 27 11. The other bytes are 0x11, which
    // keeps the row from being all zero, and 338 is the length of two stored presses.
    auto rowOf = [](int id) {
        QByteArray t(338, '\x11');
        t[0] = static_cast<char>(id >> 16);
        t[1] = static_cast<char>(id >> 8);
        t[2] = static_cast<char>(id);
        return t;
    };
    ASSERT_TRUE(DM->database().transaction());
    // Steps of 300 give 33 full statements and a last one with 101 rows. Each row binds two
    // values, so a statement carries at most 600 parameters.
    for (int from = 0; from < ids.size(); from += 300) {
        QStringList values;
        QVariantMap params;
        for (int k = from; k < std::min<int>(from + 300, ids.size()); ++k) {
            // arg(k) replaces both places marked %1, so row 7 becomes (:u7,0,:t7) and matches the
            // names inserted below.
            values << QString("(:u%1,0,:t%1)").arg(k);
            params.insert(QString("u%1").arg(k), QString::number(ids.at(k)));
            params.insert(QString("t%1").arg(k), rowOf(ids.at(k)));
        }
        Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values " + values.join(','), params);
    }
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('2',1,:t)", {{"t", QByteArray()}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('1',10,:t)", {{"t", rowOf(1)}}); // a face: not cached
    ASSERT_TRUE(DM->database().commit());

    LoadTemplateCache();
    EXPECT_TRUE(BaseSet.LoadedFP);
    // With 10,001 usable fingers and room for 10,000, the highest id, 10001, is the one left out.
    ASSERT_EQ(TemplateCache.count, 10000);
    EXPECT_EQ(TemplateCache.ids.mid(0, 3), QStringList({"1", "2", "3"}));
    // Ids are text, and in text order "10" would come directly after "1"; position 9 shows that
    // they are sorted as numbers.
    EXPECT_EQ(TemplateCache.ids.at(9), "10");
    EXPECT_EQ(TemplateCache.ids.at(9999), "10000");
    // A slot loaded from the table holds the first stored press only: 169 bytes, then 87 zeros to
    // fill 256.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(TemplateCache.slot(9)), 256), rowOf(10).left(169) + QByteArray(87, '\0'));
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid='2' and Fingerid=1").toInt(), 0);

    // A full cache takes no more fingers; the row is stored all the same.
    const auto t = ScannerSimulator::TemplateOf(33);
    std::copy(t.begin(), t.end(), m_flags.templates.press(0, 0));
    std::copy(t.begin(), t.end(), m_flags.templates.press(0, 1));
    EXPECT_TRUE(SaveUserTemplate(0, "20000", m_flags.templates));
    EXPECT_EQ(TemplateCache.count, 10000);
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid='20000'").toInt(), 1);
}

// TEST_P bodies run only when instantiated. The cache test below is a plain TEST, as it works on
// memory alone and needs no database.
STLX_BOTH_KINDS(ScannerEnrolmentTest);

TEST(TemplateCacheTest, PruningMovesTheLastEntriesIntoTheGaps)
{
    TemplateCache.clear();
    // Employee 3 stands in the middle and in both last places. An entry moved from the end into
    // the gap may thus belong to 3 as well and must not survive there.
    const QStringList ids{"1", "3", "2", "3", "3"};
    for (int k = 0; k < ids.size(); ++k) {
        std::array<std::uint8_t, 256> t{};
        // The fill byte records the original position, 0x10 to 0x14, so a moved template can be
        // recognised.
        t.fill(static_cast<std::uint8_t>(0x10 + k));
        // The array lives for one pass of the loop, so the cache has to keep its own copy of the
        // bytes.
        AppendToTemplateCache(ids.at(k), t.data());
    }
    BaseSet.LoadedFP = false;
    PruneTemplateCache("3");
    EXPECT_EQ(TemplateCache.count, 5) << "nothing is pruned while the cache was never loaded";

    BaseSet.LoadedFP = true;
    PruneTemplateCache("3");
    EXPECT_EQ(TemplateCache.ids, QStringList({"1", "2"}));
    ASSERT_EQ(TemplateCache.count, 2);
    EXPECT_EQ(TemplateCache.slot(0)[255], 0x10);
    EXPECT_EQ(TemplateCache.slot(1)[0], 0x12); // employee 2's template moved into the gap
    // The places given up, 2 to 4, must be zeroed as well as left out of the count, so that no old
    // template stays behind the last entry.
    for (int k = 2; k < 5; ++k)
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(TemplateCache.slot(k)), 256), QByteArray(256, '\0'));
    PruneTemplateCache("2"); // the last entry is simply dropped
    EXPECT_EQ(TemplateCache.ids, QStringList({"1"}));
    // Slot 1 now lies beyond the count of 1 but is still readable memory, and it has been cleared.
    EXPECT_EQ(TemplateCache.slot(1)[0], 0);
    BaseSet.LoadedFP = false;
}
