// The five phases: what each row becomes, how many travel in a request, which rows are skipped, and
// the log lines with their counts.
#include "migration/cloudapi.h"
#include "migration_fixture.h"

#include <ctime>

namespace {
using End = MigrationRun::End;

class Phases : public MigrationTest
{
};

TEST_P(Phases, DepartmentsTravelTwentyToARequest)
{
    struct Case
    {
        int rows;
        QList<int> batches;
    };
    // Chosen around the batch limit: exactly 20 rows must not be followed by an empty request, row
    // 21 opens a second one, and 40 fill two.
    for (const Case &c : {Case{20, {20}}, Case{21, {20, 1}}, Case{40, {20, 20}}}) {
        SCOPED_TRACE(c.rows);
        Exec("delete from dept");
        const qsizetype before = cloud->calls("department/add").size();
        for (int i = 0; i < c.rows; ++i)
            AddDept(QStringLiteral("Dept %1").arg(i, 2, 10, QLatin1Char('0')));
        view.lines.clear();
        EXPECT_EQ(Run(), End::Completed);
        // The service keeps the calls of earlier cases, so only those made since before are looked
        // at.
        const QList<CloudService::Call> calls = cloud->calls("department/add").mid(before);
        QList<int> sizes;
        for (const CloudService::Call &call : calls)
            sizes << int(call.json.object().value("data").toArray().size());
        EXPECT_EQ(sizes, c.batches);
        EXPECT_EQ(calls.back().json.object().value("token").toString(), "T0K3N");
        // A phase whose table is empty logs just its "none" line, without the start line that
        // comes first when there are rows to read.
        EXPECT_EQ(view.lines, QStringList({"导入部门...", QStringLiteral("部门导入完成，部门数：%1").arg(c.rows), "没有人员",
                                           "没有模板", "没有照片", "没有记录"}));
    }
    ExpectStringBodies();
}

TEST_P(Phases, NamesAreBase64OfTheirUtf8WithMimeLineBreaks)
{
    // 57 bytes encode to exactly 76 characters, one full MIME line, which is where the rule for
    // the line break can be told apart.
    const QString longName = QString(19, QChar(0x90e8)); // 19 characters of three bytes: 57 bytes
    AddDept(QStringLiteral("研发部"));
    AddDept(longName);
    AddDept(QString());
    view.unticked = {MigrationPhase::Employees, MigrationPhase::Templates, MigrationPhase::Photos, MigrationPhase::Records};
    EXPECT_EQ(Run(), End::Completed);
    const QList<QJsonArray> batches = Batches("department/add");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0][0].toObject().value("name").toString(), "56CU5Y+R6YOo");
    const QString encoded = batches[0][1].toObject().value("name").toString();
    // A full line gets its break even when nothing follows it, so the encoded name is 76 + 2 = 78
    // characters long.
    EXPECT_EQ(encoded, QString::fromLatin1(longName.toUtf8().toBase64()) + "\r\n");
    EXPECT_EQ(encoded.size(), 78);
    // A department without a name is still sent, with an empty text, so that it keeps its place in
    // the batch.
    EXPECT_EQ(batches[0][2].toObject().value("name").toString(), "");
    // The line break travels as JSON's escape, never raw.
    const QByteArray body = cloud->calls("department/add")[0].body;
    EXPECT_TRUE(body.contains("\\r\\n"));
    // JSON does not allow raw control characters inside a string. The body is also written without
    // layout, so no line break may appear anywhere in it.
    EXPECT_FALSE(body.contains('\r'));
    EXPECT_FALSE(body.contains('\n'));
    // 58 bytes give 80 characters: one full line with its break and four more characters, which
    // get none.
    EXPECT_EQ(MimeBase64(QByteArray(58, 'x')).count("\r\n"), 1);
    EXPECT_EQ(MimeBase64(QByteArray(114, 'x')).count("\r\n"), 2); // 152 characters: two full lines
}

TEST_P(Phases, EmployeesWithTheirFields)
{
    AddDept(QStringLiteral("研发部"));
    AddEmployee("1", {{"name", QStringLiteral("张三")},
                      {"dept", DeptId(QStringLiteral("研发部"))},
                      {"duty", QStringLiteral("工程师")},
                      {"employ", "2020-05-06 00:00:00"},
                      {"card", "123456"},
                      {"tel", "555-0100"},
                      {"pwd", "4321"}});
    AddEmployee("2", {{"name", "Ann"}, {"dept", 999}});
    AddEmployee("3", {{"name", "Zero"}, {"employ", "1899-12-30 00:00:00"}});
    // Departments stay unticked, yet the employee below carries a dept_name: it is read from the
    // database and does not depend on the departments phase.
    view.unticked = {MigrationPhase::Departments, MigrationPhase::Templates, MigrationPhase::Photos, MigrationPhase::Records};
    EXPECT_EQ(Run(), End::Completed);
    const QList<QJsonArray> batches = Batches("employee/add");
    ASSERT_EQ(batches.size(), 1);
    ASSERT_EQ(batches[0].size(), 3);
    const QJsonObject first = batches[0][0].toObject();
    // The whole object is compared, so a missing or additional key fails as well. Name, department
    // and position are Base64, the other fields plain text, and the entry date loses its time of
    // day.
    EXPECT_EQ(first, (QJsonObject{{"name", "5byg5LiJ"},
                                  {"workno", "1"},
                                  {"dept_name", "56CU5Y+R6YOo"},
                                  {"position", "5bel56iL5biI"},
                                  {"email", ""},
                                  {"tel", "555-0100"},
                                  {"passd", "4321"},
                                  {"cardid", "123456"},
                                  {"entry_date", "2020-05-06"}}));
    const QJsonObject second = batches[0][1].toObject();
    EXPECT_EQ(second.value("dept_name").toString(), ""); // no such department
    EXPECT_EQ(second.value("entry_date").toString(), "");
    EXPECT_EQ(second.value("position").toString(), "");
    EXPECT_EQ(batches[0][2].toObject().value("entry_date").toString(), ""); // the zero date
    EXPECT_EQ(view.lines, QStringList({"导入人员...", "人员导入完成，人员数：3"}));
    ExpectStringBodies();
}

TEST_P(Phases, TemplatesByKindAndLength)
{
    // For the ids 0 to 3 used here the length decides: 337 and 339 bytes are skipped and exactly
    // 338 are sent.
    const QByteArray finger(338, '\x5a');
    const QByteArray bigFace(1100000, '\x07'); // beyond the old transfer buffer: still sent whole
    AddTemplate("1", 0, QByteArray(337, 'a'));
    AddTemplate("1", 1, QByteArray(339, 'b'));
    AddTemplate("1", 3, finger);
    AddTemplate("1", 10, bigFace);
    AddTemplate("2", 5, QByteArray());
    AddTemplate("2", 11, finger); // not a template the service takes
    AddTemplate("2", 13, "f");
    view.unticked = {MigrationPhase::Departments, MigrationPhase::Employees, MigrationPhase::Photos, MigrationPhase::Records};
    EXPECT_EQ(Run(), End::Completed);
    const QList<QJsonArray> batches = Batches("employee/add_template");
    ASSERT_EQ(batches.size(), 3);
    // Templates travel one to a request, unlike departments with their twenty.
    for (const QJsonArray &batch : batches)
        EXPECT_EQ(batch.size(), 1);
    EXPECT_EQ(batches[0][0].toObject(),
              (QJsonObject{
                  {"workno", "1"}, {"temp_id", "3"}, {"temp_type", "1"}, {"template", QString::fromLatin1(finger.toBase64())}}));
    // Ids 10 and 13 both arrive as temp_id 20 with temp_type 2, whatever their length, while
    // finger 3 keeps its id and has type 1.
    EXPECT_EQ(batches[1][0].toObject().value("temp_id").toString(), "20");
    EXPECT_EQ(batches[1][0].toObject().value("temp_type").toString(), "2");
    EXPECT_EQ(QByteArray::fromBase64(batches[1][0].toObject().value("template").toString().toLatin1()), bigFace);
    // Templates are plain Base64 without the MIME line breaks that names get, even at this size.
    EXPECT_FALSE(batches[1][0].toObject().value("template").toString().contains('\n'));
    // A single byte is enough for this kind; it encodes to two characters and two of padding.
    EXPECT_EQ(batches[2][0].toObject(),
              (QJsonObject{{"workno", "2"}, {"temp_id", "20"}, {"temp_type", "2"}, {"template", "Zg=="}}));
    EXPECT_EQ(view.lines, QStringList({"导入模板...", "模板导入完成，模板数：3"}));
    EXPECT_EQ(view.maximum, 6);
    EXPECT_EQ(view.position, 6); // skipped rows move the bar as well
    ExpectStringBodies();

    // When every row is skipped, the phase says it had none.
    Exec("delete from userfinger where fingerid in (3, 10, 13)");
    view.lines.clear();
    // Left are the two wrong lengths, the empty template and id 11. The phase still logs its start
    // line, because there are rows to read, and the request count stays at three.
    EXPECT_EQ(Run(), End::Completed);
    EXPECT_EQ(view.lines, QStringList({"导入模板...", "没有模板"}));
    EXPECT_EQ(Batches("employee/add_template").size(), 3);
}

TEST_P(Phases, PhotosUpTo65536Bytes)
{
    // The limit is inclusive: 65536 bytes are sent and one more is skipped. An employee without a
    // picture is skipped too, and the count in the log covers only what was sent.
    const QByteArray largest(65536, '\xd8');
    AddEmployee("1", {{"pic", largest}});
    AddEmployee("2", {{"pic", QByteArray(65537, '\xd8')}});
    AddEmployee("3");
    view.unticked = {MigrationPhase::Departments, MigrationPhase::Employees, MigrationPhase::Templates, MigrationPhase::Records};
    EXPECT_EQ(Run(), End::Completed);
    const QList<QJsonArray> batches = Batches("employee/add_photo");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0][0].toObject(), (QJsonObject{{"workno", "1"}, {"pic", QString::fromLatin1(largest.toBase64())}}));
    EXPECT_EQ(view.lines, QStringList({"导入照片...", "照片导入完成，照片数：1"}));
}

TEST_P(Phases, RecordsOfTheLast61DaysAndTodayWhateverTheZone)
{
    // Wall-clock times of the terminals, one of them inside New York's spring-forward gap.
    AddRecord("1", "2024-01-13 23:59:59");
    // With today at 2024-03-15 the window runs from this midnight, 61 days earlier, to 2024-03-16
    // 00:00:00, both ends included. The rows one second outside on either side must be missing
    // from the upload.
    AddRecord("1", "2024-01-14 00:00:00");
    // This time does not exist in New York, where clocks jump from 02:00 to 03:00 that day. A
    // conversion through local time would shift it, so it must come out exactly as stored.
    AddRecord("2", "2024-03-10 02:30:00");
    AddRecord("2", "2024-03-16 00:00:00");
    AddRecord("2", "2024-03-16 00:00:01");
    view.unticked = {MigrationPhase::Departments, MigrationPhase::Employees, MigrationPhase::Templates, MigrationPhase::Photos};
    const QByteArray oldZone = qgetenv("TZ");
    for (const char *zone : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        // The C library may keep the old zone until tzset() reads TZ again.
        tzset();
        const qsizetype before = cloud->calls("record/add").size();
        view.lines.clear();
        EXPECT_EQ(Run(), End::Completed);
        const QList<QJsonArray> batches = Batches("record/add").mid(before);
        ASSERT_EQ(batches.size(), 1);
        QStringList times;
        for (const QJsonValue &item : batches[0])
            times << item.toObject().value("checktime").toString();
        // The order within the batch is not what counts here. In this format, sorting as text is
        // sorting by time.
        times.sort();
        EXPECT_EQ(times, QStringList({"2024-01-14 00:00:00", "2024-03-10 02:30:00", "2024-03-16 00:00:00"}));
        EXPECT_EQ(batches[0][0].toObject().value("workno").toString(), "1");
        // Numbers from the table are sent as text, as the service expects of every value.
        EXPECT_EQ(batches[0][0].toObject().value("checktype").toString(), "0");
        EXPECT_EQ(batches[0][0].toObject().value("worktype").toString(), "2");
        EXPECT_EQ(view.lines, QStringList({"导入记录...", "记录导入完成，记录数：3"}));
    }
    // A null result means that TZ was not set at all, which differs from set but empty, so it is
    // removed again in that case. The zone belongs to the whole process and would otherwise carry
    // over into later tests.
    oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
    tzset();
    ExpectStringBodies();
}

STLX_BOTH_KINDS(Phases);
} // namespace
