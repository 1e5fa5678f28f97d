// How a run ends early: the first failed upload, a reply that is not a success, Cancel between rows,
// and boxes unticked before or during the run.
#include "migration_fixture.h"

#include <QLoggingCategory>

namespace {
using End = MigrationRun::End;
using Action = HttpsTestServer::Action;

// Every phase has something to upload, so a run that is not stopped goes on to record/add, and the
// last endpoint reached tells where it ended.
class RunEnds : public MigrationTest
{
protected:
    void SetUp() override
    {
        MigrationTest::SetUp();
        // A department request holds twenty rows, so 25 make one batch of 20 and one of 5. A run
        // that carried on after a failed first batch would show up as a second department/add
        // request.
        for (int i = 0; i < 25; ++i)
            AddDept(QStringLiteral("Dept %1").arg(i));
        AddEmployee("1", {{"name", "Ann"}, {"pic", QByteArray("photo")}});
        AddEmployee("2", {{"name", "Bob"}, {"pic", QByteArray("photo")}});
        // Finger id 10 goes out whatever its length, so four bytes are enough here; an id such as
        // 3 needs exactly 338.
        AddTemplate("1", 10, "face");
        // One day before the fixed today of Options(), and so inside the window of records that
        // are sent.
        AddRecord("1", "2024-03-14 08:00:00");
    }
    // The endpoints that received something, in the order of the run.
    QList<QByteArray> Endpoints() const
    {
        QList<QByteArray> out;
        // Neighbouring calls to one endpoint collapse into a single entry, so the list shows the
        // path of the run and not its number of batches. An endpoint visited again later would be
        // listed again.
        for (const CloudService::Call &call : cloud->calls())
            if (out.isEmpty() || out.back() != call.endpoint)
                out << call.endpoint;
        return out;
    }
};

TEST_P(RunEnds, TheFirstFailedUploadEndsTheRun)
{
    struct Case
    {
        const char *what;
        QByteArray endpoint;
        HttpsTestServer::Reply reply;
        QString line;
        QList<QByteArray> reached;
    };
    const QList<QByteArray> toDepartments = {"login/check", "department/add"};
    const QList<QByteArray> toPhotos = {"login/check", "department/add", "employee/add", "employee/add_template",
                                        "employee/add_photo"};
    const QList<QByteArray> toRecords = toPhotos + QList<QByteArray>{"record/add"};
    // The closing line depends on the phase and on the kind of failure. For photos and records, a
    // request without a usable answer ends without the exclamation mark and a refused reply ends
    // with it; for departments both carry it. A code of "0.0" or true is refused as well, since
    // codes are not converted to a number first.
    const Case cases[] = {
        {"department request failed", "department/add", {500, "oops"}, "导入失败！", toDepartments},
        {"department reply code 1", "department/add", {200, R"({"code":1})"}, "导入失败！", toDepartments},
        {"department reply no JSON", "department/add", {200, "<html>"}, "导入失败！", toDepartments},
        {"department reply no UTF-8", "department/add", {200, "{\"code\":\"0\",\"x\":\"\xc3\"}"}, "导入失败！", toDepartments},
        {"department reply code true", "department/add", {200, R"({"code":true})"}, "导入失败！", toDepartments},
        {"department reply code null", "department/add", {200, R"({"code":null})"}, "导入失败！", toDepartments},
        {"department reply code 0.0", "department/add", {200, R"({"code":"0.0"})"}, "导入失败！", toDepartments},
        {"department reply oversized",
         "department/add",
         {200, "{\"code\":0,\"x\":\"" + QByteArray(1100000, 'x') + "\"}"},
         "导入失败！",
         toDepartments},
        {"employee reply refused", "employee/add", {200, R"({"code":"2"})"}, "导入失败", toPhotos.mid(0, 3)},
        {"template request truncated",
         "employee/add_template",
         {200, R"({"code":0})", "application/json", Action::Truncate},
         "导入模板失败",
         toPhotos.mid(0, 4)},
        {"photo request failed", "employee/add_photo", {404, "gone"}, "导入照片失败", toPhotos},
        {"photo reply refused", "employee/add_photo", {200, R"({"code":"1"})"}, "导入照片失败！", toPhotos},
        {"record request timed out", "record/add", {200, "", "text/plain", Action::Hang}, "导入记录失败", toRecords},
        {"record reply refused", "record/add", {200, "[]"}, "导入记录失败！", toRecords},
        // The service took the batch and closed the connection without an answer: the batch is not
        // sent again (the service may have stored it), the run ends.
        {"department connection closed after reading",
         "department/add",
         {200, "", "text/plain", Action::Drop},
         "导入失败！",
         toDepartments},
        {"record connection closed after reading",
         "record/add",
         {200, "", "text/plain", Action::Drop},
         "导入记录失败",
         toRecords},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new service starts without calls or left-over scripted replies, so the counts below
        // belong to this case alone. Its account has to be set again as well.
        cloud = std::make_unique<CloudService>(*certificates);
        cloud->setAccount("C1", "p", "T0K3N");
        // Run() loads the settings anew each time, so rewriting the host is enough to lead the
        // next run to the new service. The database entry written by SetUp stays valid.
        IniFile(AppDir() + "Att.ini").writeString("Cloud", "ServiceHost", cloud->host());
        cloud->script(c.endpoint, c.reply);
        view.lines.clear();
        EXPECT_EQ(Run(), End::UploadFailed);
        // Lines of the phases that went well come before it, so only the last one is compared.
        EXPECT_EQ(view.lines.back(), c.line);
        EXPECT_EQ(Endpoints(), c.reached);
        // Nothing is sent twice: the failed batch was the endpoint's only request.
        EXPECT_EQ(cloud->calls(c.endpoint).size(), 1);
        ExpectStringBodies();
    }
}

TEST_P(RunEnds, CancelStopsBeforeTheNextRowAndDropsTheGatheredItems)
{
    // The callback comes before its row is gathered: calls 1 to 20 lead to the full batch, 21 to
    // 23 add three items, and call 24 cancels before row 24 is taken.
    view.onRow = [this](int row) {
        if (row == 24)
            m_run->cancel();
    };
    EXPECT_EQ(Run(), End::Cancelled);
    // The first twenty went out; rows 21 to 23 were gathered and are not sent.
    EXPECT_EQ(Batches("department/add").size(), 1);
    EXPECT_EQ(view.lines, QStringList({"导入部门...", "取消导入！"}));
    EXPECT_EQ(Endpoints(), QList<QByteArray>({"login/check", "department/add"}));

    // In the other phases the line has no exclamation mark.
    view = RecordingMigrationView{};
    // The new view also starts its row count at zero and has no callback. With departments
    // unticked the first row read is an employee, so cancelling there leaves nothing gathered.
    view.unticked = {MigrationPhase::Departments};
    view.onRow = [this](int) { m_run->cancel(); };
    EXPECT_EQ(Run(), End::Cancelled);
    EXPECT_EQ(view.lines, QStringList({"导入人员...", "取消导入"}));
    EXPECT_TRUE(cloud->calls("employee/add").isEmpty());
}

TEST_P(RunEnds, BoxesAreReadWhenTheRunReachesTheirPhase)
{
    view.unticked = {MigrationPhase::Departments, MigrationPhase::Photos};
    // Unticked while the employees are read: the templates are skipped too.
    view.onRow = [this](int) { view.unticked.insert(MigrationPhase::Templates); };
    // Employees had already begun and run to their end; the box for templates is looked up only
    // after that, so the change still counts.
    EXPECT_EQ(Run(), End::Completed);
    EXPECT_EQ(Endpoints(), QList<QByteArray>({"login/check", "employee/add", "record/add"}));
    // An unticked phase is silent: it logs neither a start line nor a line saying that it had
    // nothing.
    EXPECT_EQ(view.lines, QStringList({"导入人员...", "人员导入完成，人员数：2", "导入记录...", "记录导入完成，记录数：1"}));
}

// A Qt message handler is a plain function pointer, so the lambda below cannot capture a list. It
// reaches this one through the function instead.
QStringList &LoggedMessages()
{
    static QStringList messages;
    return messages;
}

TEST_P(RunEnds, NeitherPasswordNorTokenNorBodiesAreLogged)
{
    cloud->setAccount("C1", "s3cret-pw", "T0K3N-xyz");
    cloud->script("department/add", {500, "oops"});
    LoggedMessages().clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            // The category is put in front so that the messages of one category can be filtered
            // out of the list afterwards.
            LoggedMessages() << QString::fromUtf8(context.category) + QLatin1Char(' ') + message;
        });
    // Switches on every level of these categories, debug included, so that the quietest messages
    // are searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("stlx.*=true"));
    EXPECT_EQ(Run({"C1", "s3cret-pw", 0}), End::UploadFailed);
    // A failed login is tried a second time, so it takes two scripted failures to end the run
    // here.
    cloud->script("login/check", {503, "busy"});
    cloud->script("login/check", {503, "busy"});
    EXPECT_EQ(Run({"C1", "s3cret-pw", 0}), End::LoginFailed);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_FALSE(LoggedMessages().filter("stlx.https").isEmpty()); // the failures were logged
    for (const QString &message : LoggedMessages()) {
        EXPECT_FALSE(message.contains("s3cret-pw")) << message.toStdString();
        EXPECT_FALSE(message.contains("T0K3N-xyz")) << message.toStdString();
        EXPECT_FALSE(message.contains("company_code")) << message.toStdString();
        // Names travel as Base64, so a logged batch would hold "RGVwdCAw" and not the plain "Dept
        // 0".
        EXPECT_FALSE(message.contains(QString::fromLatin1(QByteArray("Dept 0").toBase64()))) << message.toStdString();
    }
}

STLX_BOTH_KINDS(RunEnds);
} // namespace
