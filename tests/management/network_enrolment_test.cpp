// Finger and face enrolment on simulated terminals through the real device library over loopback,
// on both databases.
#include "core/language.h"
#include "devicecomm_fixture.h"
#include "enrolment_support.h"
#include "management/enrolment/enrolledtemplates.h"
#include "management/enrolment/enrolmentterminals.h"
#include "management/enrolment/faceenrolment.h"
#include "management/enrolment/fingerenrolment.h"
#include "tools/scanner_sim.h"
#include "tools/simulated_scanners.h"

using namespace stlx;

namespace {

// Byte k is seed + 7k modulo 256, so two seeds give arrays that differ at each position, and a
// template shows where it came from. Seed 1 starts 1, 8, 15; its second half of 169 bytes starts
// with 160 (1 + 1183 mod 256), so swapped halves would be noticed too.
sim::Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    sim::Bytes b(size);
    for (std::size_t k = 0; k < size; ++k)
        b[k] = static_cast<std::uint8_t>(seed + k * 7);
    return b;
}

QByteArray Q(const sim::Bytes &b)
{
    // The constructor with a length copies the bytes, zeros included, so the result doesn't depend
    // on b afterwards.
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<int>(b.size()));
}

// The database rows decide which terminals are offered and what is uploaded, the simulated
// terminals supply the scans, and the enrolment writes its results into flags and its messages
// into view. Tests that talk to a terminal call StartLibrary first; the list test needs rows
// alone.
class NetworkEnrolmentTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BaseSet.NET_RespTimeout = 3;
    }

    // A simulated terminal of a model, online in FingerClient, listed in the device tab's query.
    sim::Terminal &Terminal(int clientNumber, const std::string &model, std::size_t templateSize = 338)
    {
        sim::TerminalState state;
        state.machineId = static_cast<std::uint32_t>(clientNumber);
        state.model = model;
        // The client number is the seed of what this terminal's scan delivers: terminal 1 delivers
        // Pattern(338, 1). The tests rebuild the expected bytes from that.
        state.people.enrolTemplate = Pattern(templateSize, static_cast<std::uint8_t>(clientNumber));
        sim::Terminal &t = DialledTerminal(clientNumber, std::move(state));
        // An update, so the row must exist by now; DialledTerminal has to run before it. The model
        // in devicememo and linkstatus decide on which lists the terminal appears.
        Exec("update FingerClient set linkstatus=1, devicememo=:m where ClientNumber=:n",
             {{"m", QString::fromStdString(model)}, {"n", clientNumber}});
        // A result read before the update would not show the new model and link state, so the
        // query is closed here.
        DM->QryDeviceCard.close();
        return t;
    }
    // An employee with a stored finger and, when given, a right on a terminal.
    void Employee(const QString &id, std::optional<int> rightOn, const QByteArray &storedFinger)
    {
        Exec("insert into Userinfo(Userid,UserCode,Name,Pwd,Cardnum,MgFlag,UserFlag) values(:u,:u,'Eve','123','4455',1,0)",
             {{"u", id}});
        if (rightOn)
            Exec("insert into UserPower(Userid,ClientNumber,PowerFlag) values(:u,:c,0)", {{"u", id}, {"c", *rightOn}});
        // Fingerid 0 in the database is finger 1 on the terminal: the tests look for this template
        // with TerminalTemplate(t, id, 1).
        Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values(:u,0,:t)", {{"u", id}, {"t", storedFinger}});
    }
    bool OnTerminal(sim::Terminal &t, std::uint64_t id)
    {
        return sim.Locked([&] {
            for (const auto &p : t.state.people.persons)
                if (sim::IdOf(p.data()) == id)
                    return true;
            return false;
        });
    }
    QByteArray TerminalTemplate(sim::Terminal &t, std::uint64_t id, std::uint8_t finger)
    {
        // Copied while the simulator is locked, so the caller keeps nothing that points into its
        // state. A template that isn't there comes back as an empty array.
        return sim.Locked([&] {
            const auto it = t.state.people.templates.find({id, finger});
            return it == t.state.people.templates.end() ? QByteArray() : Q(it->second);
        });
    }
    // Returns the whole 256-byte buffer, whatever part of it was filled. Half a 338-byte template
    // takes 169 bytes, so a comparison has to include the 87 bytes behind it. Finger and press
    // both count from 0.
    QByteArray Press(int finger, int n)
    {
        return QByteArray(reinterpret_cast<const char *>(flags.templates.press(finger, n)), 256);
    }

    ManualClock clock;
    RecordingView view;
    TEnrolmentFlags flags;
    PictureOperator op;
    sim::SimulatedScanners scanners;
    // Built from the four objects it is given, so it must stay declared below them: members are
    // constructed in the order of their declaration.
    FingerprintEnrolment enrolment{scanners, clock, view, flags};
};

} // namespace

TEST_P(NetworkEnrolmentTest, TheEnrolledEmployeeIsBackOnHisTerminalWithHisStoredTemplates)
{
    StartLibrary();
    sim::Terminal &t = Terminal(1, "J8QEX");
    // Seed 0x40 against the scan's seed 1: the checks below can tell the stored template from the
    // new one.
    const QByteArray stored = Q(Pattern(338, 0x40));
    Employee("5", 1, stored);

    const QStringList terminals = enrolment.EnterNetworkMode();
    ASSERT_EQ(terminals, QStringList({"1(T1)"}));
    // Finger 1 here fills press(0, ...) and sets enro1; finger 2 in the later tests belongs to
    // press(1, ...) and enro2.
    ASSERT_TRUE(enrolment.EnrolOnTerminal(1, "5", terminals.first(), op));

    // The terminal's scan in the first finger's buffers, 169 bytes per press.
    const QByteArray scanned = Q(Pattern(338, 1));
    EXPECT_EQ(Press(0, 0), scanned.left(169) + QByteArray(87, '\0'));
    EXPECT_EQ(Press(0, 1), scanned.mid(169) + QByteArray(87, '\0'));
    EXPECT_TRUE(flags.enro && flags.enro1 && flags.ViewFPFlag);
    EXPECT_TRUE(view.ticked[0]);
    EXPECT_EQ(view.log, QStringList({Msg("Msg94", "请按手指..."), Msg("Msg95", "登记成功!")}));
    EXPECT_FALSE(BusyFlag);

    // Deleted for the enrolment, then uploaded again with what the database holds.
    EXPECT_GE(t.CountReceived(0x4C), 2u);
    EXPECT_TRUE(OnTerminal(t, 5));
    // The terminal gets the old template back, because the new scan exists only in flags until
    // SaveUserTemplate runs.
    EXPECT_EQ(TerminalTemplate(t, 5, 1), stored);
    EXPECT_EQ(DeviceSession().terminal.devIndex, 0) << "the connection is forgotten";

    // Saving the enrolment stores the terminal's scan as the first finger.
    ASSERT_TRUE(SaveUserTemplate(0, "5", flags.templates));
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='5' and Fingerid=0").toByteArray(), scanned);
}

TEST_P(NetworkEnrolmentTest, AnEmployeeWithoutARightThereIsNotUploaded)
{
    StartLibrary();
    sim::Terminal &t = Terminal(1, "J8QEX");
    Employee("6", std::nullopt, Q(Pattern(338, 0x40)));
    // Employee 6 has a stored finger but no UserPower row. The scan succeeds all the same; what is
    // left out is the upload afterwards.
    ASSERT_TRUE(enrolment.devfinger(2, "6", "1(T1)", op));
    EXPECT_TRUE(flags.enro2);
    EXPECT_FALSE(OnTerminal(t, 6));
    EXPECT_TRUE(TerminalTemplate(t, 6, 1).isEmpty());
}

TEST_P(NetworkEnrolmentTest, RefusalsLeaveTheBuffersAlone)
{
    StartLibrary();
    sim::Terminal &one = Terminal(1, "B3QEX"); // one template per employee
    sim::Terminal &two = Terminal(2, "J8QEX");
    // The right is on terminal 2, so that is where the employee must turn up after the refused
    // scan.
    Employee("7", 2, Q(Pattern(338, 0x40)));
    const QByteArray untouched(256, '\x77');
    // A non-zero marker, so that clearing the buffer would be noticed as well as overwriting it.
    std::fill(flags.templates.press(1, 0), flags.templates.press(1, 0) + 256, 0x77);

    // The second finger on a model with one template per employee: refused before anything is sent.
    EXPECT_FALSE(enrolment.devfinger(2, "7", "1(T1)", op));
    EXPECT_EQ(view.instructions.last(), Msg("Msg99", "该机型无此功能"));
    EXPECT_EQ(view.instructionColours.last(), InfoColour::Red);
    // Neither a packet nor a connection: the model is judged before the terminal is dialled.
    EXPECT_TRUE(sim.Locked([&] { return one.received.empty() && !one.connected; }));

    // The terminal refuses the scan: "Error", and the employee is back all the same.
    sim.Locked([&] { two.refuse.insert(0x5C); });
    // Assigned in place, because enrolment was built on this very object. The old messages go and
    // the enrolment needs no rebuilding.
    view = RecordingView();
    EXPECT_FALSE(enrolment.devfinger(2, "7", "2(T2)", op));
    EXPECT_EQ(view.instructions.last(), "Error");
    EXPECT_TRUE(OnTerminal(two, 7));

    // A terminal that cannot be reached: nothing listens on its port.
    AddTerminalRow(3, 3, 1, 1);
    // The row says online although no simulator stands behind it, so the failure comes from
    // connecting and not from the link state.
    Exec("update FingerClient set linkstatus=1, devicememo='J8QEX' where ClientNumber=3");
    DM->QryDeviceCard.close();
    view = RecordingView();
    EXPECT_FALSE(enrolment.devfinger(2, "7", "3(T3)", op));
    EXPECT_EQ(view.instructions.last(), Msg("Msg42", "连接不到机器"));

    EXPECT_EQ(Press(1, 0), untouched);
    EXPECT_FALSE(flags.enro || flags.enro2);
    EXPECT_FALSE(enrolment.devfinger(1, "7", "no entry", op));
    // These refusals are reported through the view's instructions; the operator gets no message
    // box in the whole test.
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_P(NetworkEnrolmentTest, OnlineTerminalListsByFeatureAndType)
{
    const struct
    {
        int number;
        const char *model;
        int linkstatus;
    } rows[] = {{1, "J8QEX", 1}, {2, "J8QEX", 0}, {3, "MIRU2Y", 1}, {4, "UKTA58", 1}, {5, "YU38", 0}, {6, "SUXO9K", 1}};
    // Rows without simulated terminals are enough, since the lists come from the database.
    // Terminals 2 and 5 drop out as offline; of the others, 1 is the fingerprint model, and 3, 4
    // and 6 are face models.
    for (const auto &r : rows)
        Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,devicememo,linkstatus) "
             "values(:n,:n,:name,1,:m,:s)",
             {{"n", r.number}, {"name", QString("T%1").arg(r.number)}, {"m", r.model}, {"s", r.linkstatus}});
    EXPECT_EQ(enrolment.EnterNetworkMode(), QStringList({"1(T1)"}));
    EXPECT_EQ(view.statuses, QStringList({Msg("Msg92", "指纹仪连接正常")}));
    EXPECT_EQ(FaceTerminalList(), QStringList({"3(T3)", "4(T4)", "6(T6)"}));

    Exec("update FingerClient set linkstatus=0");
    // The lists read through this query, so it must fetch the changed link states before they are
    // asked for again.
    DM->QryDeviceCard.refresh();
    view = RecordingView();
    EXPECT_TRUE(enrolment.EnterNetworkMode().isEmpty());
    // The "connected" status belongs to a list with entries; an empty list is returned without it.
    EXPECT_TRUE(view.statuses.isEmpty());
    EXPECT_TRUE(FaceTerminalList().isEmpty());
    // The number is what stands before the first parenthesis, so parentheses inside the terminal's
    // name do no harm. An entry without one gives -1.
    EXPECT_EQ(TerminalEntryNumber("12(a(b))"), 12);
    EXPECT_EQ(TerminalEntryNumber("12"), -1);
}

TEST_P(NetworkEnrolmentTest, FaceEnrolmentByTerminalType)
{
    StartLibrary();
    struct Case
    {
        int number;
        const char *model;
        std::size_t templateSize;
        // The Fingerid under which the saved template must be found, which is not simply the kind
        // passed to the save.
        int fingerId;
    } cases[] = {{1, "MIRU2Y", 2056, 10}, {2, "UKTA58", 338, 11}, {3, "YU38", 0, 13}};
    const sim::Bytes face = Pattern(5000, 0x99);
    for (const Case &c : cases) {
        sim::Terminal &t = Terminal(c.number, c.model, c.templateSize ? c.templateSize : 338);
        // The key holds the employee's number above the low byte: (8 << 8) | 10 = 2058. It has to
        // match employee 8, who is enrolled below.
        if (!c.templateSize) // face terminals deliver the face picture template
            sim.Locked([&] { t.state.people.faces[(std::uint64_t{8} << 8) | 10] = face; });
    }
    Exec("insert into Userinfo(Userid,Name) values('8','Fay')");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // Fresh flags for each model, so that a flag or template left by the previous one can't
        // satisfy the checks.
        flags = TEnrolmentFlags();
        const QString entry = QString("%1(T%1)").arg(c.number);
        ASSERT_TRUE(FaceTerminalList().contains(entry));
        ASSERT_TRUE(EnrollFaceOnline(entry, "8", view, flags, op));
        // The view is kept between the models, so this exact list holds only if an enrolment
        // starts its log afresh.
        EXPECT_EQ(view.log, QStringList({Msg("Msg258", "请登记人脸..."), Msg("Msg95", "登记成功!")}));
        EXPECT_TRUE(flags.enroFace && flags.ViewFPFlag);
        const QByteArray expected = c.templateSize ? Q(Pattern(c.templateSize, static_cast<std::uint8_t>(c.number))) : Q(face);
        EXPECT_EQ(flags.templates.face, expected);
        // The editor's save: kind 11 on UKTA terminals, else 10.
        ASSERT_TRUE(SaveUserTemplate(DeviceSession().terminal.MType.startsWith("UKTA") ? 11 : 10, "8", flags.templates));
        // MIRU2Y and YU38 are both saved as kind 10, yet the rows are 10 and 13: SaveUserTemplate
        // makes that distinction itself.
        EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='8' and Fingerid=:f", {{"f", c.fingerId}}).toByteArray(),
                  expected);
    }
    // A refused enrolment stores nothing and says "Error".
    sim.Locked([&] { sim.At(0).refuse.insert(0x5C); });
    flags = TEnrolmentFlags();
    EXPECT_FALSE(EnrollFaceOnline("1(T1)", "8", view, flags, op));
    EXPECT_EQ(view.log.last(), "Error");
    EXPECT_FALSE(flags.enroFace);
    EXPECT_FALSE(BusyFlag);
}

// Instantiates the parameterised tests; without this the TEST_P bodies above would not run on
// either database.
STLX_BOTH_KINDS(NetworkEnrolmentTest);
