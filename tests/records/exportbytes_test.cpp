// The record and employee exports write the same bytes as the files kept in data/exports/, which
// were written by the exports before they were made faster: text and CSV files byte for byte, and
// workbooks part for part (all but the part holding the time the file was made).
//
// After a deliberate change of a file's contents, write the kept files anew with
//   STLX_WRITE_EXPORT_FILES=1 records_db_tests --gtest_filter='SQLite/ExportBytesTest.*'
#include "attendance/records/recordstab.h"
#include "attendance/records/userexport.h"
#include "core/db/query.h"
#include "records_fixture.h"
#include "tests/support/scriptedoperator.h"

#include <QDir>
#include <zip.h>

namespace {

const QString KeptFolder = QStringLiteral(STLX_SOURCE_DIR "/tests/records/data/exports/");

// The parts of a workbook in their order, each as its name and its bytes; the document properties,
// which hold the time of writing, are left out.
QByteArray WorkbookParts(const QString &path)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return {};
    QByteArray out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const QByteArray name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (name == "docProps/core.xml")
            continue;
        out += "== " + name + "\n";
        zip_file_t *file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        char chunk[8192];
        for (zip_int64_t got; file && (got = zip_fread(file, chunk, sizeof chunk)) > 0;)
            out.append(chunk, static_cast<qsizetype>(got));
        if (file)
            zip_fclose(file);
        out += "\n";
    }
    zip_discard(zip);
    return out;
}

class ExportBytesTest : public RecordsDbTest
{
protected:
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        records.setModule(DM);
        // Enough rows for several blocks of a text file, with every kind of value: codes present and
        // missing, a name with a comma, Chinese texts, times across years and the whole day, every
        // mask, reason, door and verification value.
        Exec("update Userinfo set Name='Bo, junior', Duty='Lead' where Userid='10'");
        DM->database().transaction();
        const char *users[] = {"5", "10", "9"};
        for (int k = 0; k < 700; ++k) {
            const QDateTime time = QDateTime(QDate(2023, 12, 30), QTime(0, 0), Qt::UTC).addSecs(k * 4507LL);
            Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,Checked,Exported,OpenDoorFlag,"
                 "temperature,whynoopen,mask) values(:u,:t,:c,:s,:w,:a,0,0,:o,:temp,:why,:mask)",
                 {{"u", users[k % 3]},
                  {"t", time.toString("yyyy-MM-dd HH:mm:ss")},
                  {"c", k % 2},
                  {"s", QList<int>{3, 5, 7, 9}[k % 4]},
                  {"w", k % 5},
                  {"a", 1 << (k % 8)},
                  {"o", k % 3 == 0 ? 0 : 1},
                  {"temp", 35.0 + (k % 40) / 10.0},
                  {"why", k % 4},
                  {"mask", k % 3}});
        }
        ASSERT_TRUE(DM->database().commit());
        tab = std::make_unique<RecordsTab>(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
        tab->filter.from = QDate(2023, 12, 1);
        tab->filter.to = QDate(2024, 3, 31);
        tab->filter.recordKind = 0;
        tab->filter.deptIds = "0,1,2";
        tab->codePage = 936;
        ASSERT_EQ(tab->Search(user), RecordCommandResult::Done);
        ASSERT_EQ(records.recordCount(), 700);
    }

    // Compares the file with the kept one of that name (or keeps it, when asked to).
    void ExpectKept(const QString &name, const QByteArray &bytes)
    {
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        if (qEnvironmentVariableIsSet("STLX_WRITE_EXPORT_FILES")) {
            QDir().mkpath(KeptFolder);
            QFile out(KeptFolder + name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            return;
        }
        EXPECT_EQ(bytes, ReadBytes(KeptFolder + name)) << name.toStdString();
    }

    ScriptedOperator op;
    TQuery records{nullptr};
    std::unique_ptr<RecordsTab> tab;
};

TEST_P(ExportBytesTest, RecordFilesAsBefore)
{
    const struct
    {
        const char *name;
        int format, fields;
        const char *pattern, *idLength;
        int separator, separatorLength;
        bool fahrenheit;
    } cases[] = {
        // Text files of every row, across several blocks of the writer; workbooks of five days' rows.
        {"all.txt", 0, 0xFFFF, "yyyy/m/d h:n:s", "6", 5, 2, false},
        {"pattern.txt", 0, 89 | 2, "yy-mm-dd hh:mm:ss 'q' \"r\" ddd mmmm z zzz dddd mmm", "0", 0, 1, false},
        {"code.txt", 0, 2 | 8, "yyyymmddhhmmss", "8", 6, 3, false},
        {"all.csv", 1, 0xFFFF, "yyyy-mm-dd hh:mm:ss", "6", 0, 1, true},
        {"texts.xlsx", 2, 0xFFFF, "yyyy-m-d hh:mm:ss", "6", 0, 1, false},
        {"grid.xlsx", 2, 0x3FFF, "yyyy-m-d hh:mm:ss", "6", 0, 1, false},
    };
    for (const auto &c : cases) {
        tab->exportOptions.formatIndex = c.format;
        tab->exportOptions.fields = c.fields;
        tab->exportOptions.dateTimeFormat = QString::fromUtf8(c.pattern);
        tab->exportOptions.userIdLength = c.idLength;
        tab->exportOptions.separatorIndex = c.separator;
        tab->exportOptions.separatorLength = QString::number(c.separatorLength);
        tab->fahrenheit = c.fahrenheit;
        const bool workbook = c.format == 2;
        tab->filter.to = workbook ? QDate(2024, 1, 4) : QDate(2024, 3, 31);
        ASSERT_EQ(tab->Search(user), RecordCommandResult::Done);
        const int rows = records.recordCount();
        ASSERT_EQ(rows, workbook ? 116 : 700);
        const QString path = m_dir.filePath(c.name);
        op.files = {path};
        ASSERT_EQ(tab->Export(user), RecordCommandResult::Done) << c.name;
        EXPECT_EQ(op.steps, rows) << c.name;
        op.steps = 0;
        ExpectKept(c.name, workbook ? WorkbookParts(path) : ReadBytes(path));
    }
}

TEST_P(ExportBytesTest, EmployeeWorkbookAsBefore)
{
    Exec("update Userinfo set Cardnum='123456', Sex='F', Birthday='1990-05-06 00:00:00', Telephone='555', "
         "Address='1 Road', OtherInfo=:o where Userid='10'",
         {{"o", QByteArray("a,b")}});
    Exec("update Userinfo set OtherInfo=:o, EmployDate='2020-01-02 00:00:00' where Userid='5'", {{"o", QByteArray("x,y,z,w")}});
    // Rights in no order, for employees inside and outside the export.
    for (const auto &[user, terminal] :
         std::vector<std::pair<const char *, int>>{{"10", 7}, {"77", 3}, {"10", 3}, {"5", 5}, {"10", 5}, {"9", 7}})
        Exec("insert into UserPower(Userid,ClientNumber,PowerFlag) values(:u,:c,0)", {{"u", user}, {"c", terminal}});
    TQuery users{DM};
    users.setSql("select * from Userinfo where Deptid in (1,2)");
    ASSERT_TRUE(users.open());
    TMemTable table;
    const QList<UserExportColumn> columns = BuildUserExportTable(
        table, {"c1", "c2", "c3"},
        {"Code", "Id", "Card", "Name", "Dept", "Sex", "Duty", "Born", "Hired", "Phone", "Address", "Terminals"});
    table.open();
    table.setIndexName("PrimaryKey");
    op.BeginProgress("export", users.recordCount());
    const QString path = m_dir.filePath("employees.xlsx");
    const ExportOutcome outcome = FillUserExportTable(table, users, columns, path, op);
    ASSERT_EQ(outcome.result, ExportOutcome::Result::Written) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rows, 3);
    ExpectKept("employees.xlsx", WorkbookParts(path));
}

STLX_BOTH_KINDS(ExportBytesTest);

} // namespace
