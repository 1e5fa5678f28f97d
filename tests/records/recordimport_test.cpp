// The record exchange file and the record import, on both databases.
#include "attendance/records/exportwriter.h"
#include "attendance/records/recordexchange.h"
#include "core/db/query.h"
#include "core/progress.h"
#include "platform/codepage.h"
#include "records_fixture.h"
#include "tests/support/scriptedoperator.h"

namespace {

class RecordImportTest : public RecordsDbTest
{
protected:
    // Every stored check-in as its exchange fields, in a fixed order.
    QStringList Stored()
    {
        TQuery q(DM);
        q.setSql(QStringLiteral("select Userid, %1 as T, Sensorid, CheckType, WorkType, AttFlag from Checkinout "
                                "order by Userid, T, Sensorid")
                     .arg(CheckTimeTextExpression(DM->kind())));
        QStringList out;
        if (!q.open())
            return {"query failed: " + q.lastError()};
        for (q.first(); !q.eof(); q.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << q.field(i).asString();
            out << f.join('|');
        }
        return out;
    }

    // The bytes written to a file of that name and imported.
    RecordImportResult ImportBytes(const QString &name, const QByteArray &bytes)
    {
        WriteBytes(m_dir.filePath(name), bytes);
        return ImportRecordFile(*DM, m_dir.filePath(name), op, user, 936);
    }

    ScriptedOperator op;
};

TEST_P(RecordImportTest, ExchangeFileRoundTrip)
{
    // Times in the daylight-saving gap and the repeated hour of Europe and America.
    AddRecord("5", "2024-03-31 02:30:00", 3, 1, 0, 0);
    AddRecord("5", "2024-10-27 02:30:00", 5, 8, 1, 17);
    AddRecord("9", "2024-03-10 02:15:00", 7, 35, 5, 2);
    AddRecord("10", "2024-11-03 01:30:00", 0, 128, 1, 0);
    Exec("update Checkinout set Exported=1 where Userid='10'"); // already exported: not taken again
    const QStringList before = Stored();

    const QString path = m_dir.filePath("exchange.txt");
    op.files = {m_dir.filePath("exchange")};
    const ExchangeExportResult written = RunExchangeExport(*DM, ExchangeSelection{}, op, user, 936);
    ASSERT_EQ(written.result, ExchangeExportResult::Result::Done) << written.text.toStdString();
    EXPECT_EQ(written.path, path);
    EXPECT_EQ(written.written, 3);
    EXPECT_EQ(ReadBytes(path), "5\t2024-03-31 02:30:00\t3\t0\t0\t1\r\n"
                               "5\t2024-10-27 02:30:00\t5\t1\t17\t8\r\n"
                               "9\t2024-03-10 02:15:00\t7\t5\t2\t35\r\n");
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=1").toInt(), 4);
    EXPECT_EQ(op.informed.last(), QString::fromUtf8("系统提示|记录已成功导出到“ %1 ”").arg(path));

    // Into the same employees without those records: the same records come back.
    Exec("delete from Checkinout where Userid<>'10'");
    op.files = {path};
    const RecordImportResult first = RunRecordImport(*DM, op, user, 936);
    EXPECT_EQ(first.result, RecordImportResult::Result::Done);
    EXPECT_EQ(first.total, 3);
    EXPECT_EQ(first.succeeded, 3);
    EXPECT_EQ(first.text, QString::fromUtf8("考勤记录总数：3 ；导入成功：3"));
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Scalar("select OPlog from OPLog").toString(), QString::fromUtf8("由文件“ %1 ”导入考勤记录").arg(path));

    // A second import stores none: every line is already there.
    op.lines.clear();
    op.files = {path};
    const RecordImportResult second = RunRecordImport(*DM, op, user, 936);
    EXPECT_EQ(second.total, 3);
    EXPECT_EQ(second.succeeded, 0);
    EXPECT_EQ(op.lines.filter(QString::fromUtf8("重复记录：")).size(), 3);
    EXPECT_EQ(Stored(), before);
}

TEST_P(RecordImportTest, ExchangeSelectionsAndStop)
{
    op.files = {m_dir.filePath("none.txt")};
    EXPECT_EQ(RunExchangeExport(*DM, ExchangeSelection{}, op, user, 936).result, ExchangeExportResult::Result::NoRecords);
    EXPECT_EQ(op.informed.last(), QString::fromUtf8("系统提示|没有找到适合的考勤记录"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("none.txt")));

    AddRecord("5", "2024-03-04 23:59:59", 3);
    AddRecord("5", "2024-03-05 00:00:00", 3);
    AddRecord("9", "2024-03-05 00:00:01", 3);
    AddRecord("10", "2024-03-06 08:00:00", 3);
    Exec("update Checkinout set Exported=1");
    // After a date: later than that day's midnight, exported or not.
    const ExchangeExportResult after =
        WriteExchangeFile(*DM, ExchangeSelection{false, QDate(2024, 3, 5)}, m_dir.filePath("after.txt"), op, 936);
    EXPECT_EQ(after.written, 2);
    EXPECT_EQ(ReadBytes(m_dir.filePath("after.txt")),
              "9\t2024-03-05 00:00:01\t3\t0\t0\t1\r\n10\t2024-03-06 08:00:00\t3\t0\t0\t1\r\n");

    // Stopped at the third look at Stop (before the first line, then every RowStopCheck::EveryRows
    // lines): the file holds the lines before it and just their records are marked.
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
         "insert into Checkinout(Userid,CheckTime,Sensorid,CheckType,WorkType,AttFlag,Exported) "
         "select '9', '2024-03-07 08:00:00', i, 0, 0, 1, 0 from n");
    Exec("update Checkinout set Exported=0");
    op.stopAfter = 2;
    const ExchangeExportResult stopped = WriteExchangeFile(*DM, ExchangeSelection{}, m_dir.filePath("part.txt"), op, 936);
    const int lines = 2 * RowStopCheck::EveryRows;
    EXPECT_EQ(stopped.result, ExchangeExportResult::Result::Stopped);
    EXPECT_EQ(stopped.written, lines);
    EXPECT_EQ(ReadBytes(m_dir.filePath("part.txt")).count('\n'), lines);
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=1").toInt(), lines);

    // A file that cannot be written marks nothing.
    op.stopAfter = -1;
    const ExchangeExportResult failed = WriteExchangeFile(*DM, ExchangeSelection{}, m_dir.filePath("missing/x.txt"), op, 936);
    EXPECT_EQ(failed.result, ExchangeExportResult::Result::Failed);
    EXPECT_TRUE(failed.text.contains(m_dir.filePath("missing/x.txt")));
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=1").toInt(), lines);
}

TEST_P(RecordImportTest, ExchangeFileOfManyPages)
{
    // More records than one page of the reading: one employee's punch on 5003 terminals.
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5003) "
         "insert into Checkinout(Userid,CheckTime,Sensorid,CheckType,WorkType,AttFlag,Exported) "
         "select '5', '2024-03-05 08:00:00', i, 0, 0, 1, 0 from n");
    const QString path = m_dir.filePath("many.txt");
    const ExchangeExportResult r = WriteExchangeFile(*DM, ExchangeSelection{}, path, op, 936);
    ASSERT_EQ(r.result, ExchangeExportResult::Result::Done) << r.text.toStdString();
    EXPECT_EQ(r.written, 5003);
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    ASSERT_EQ(lines.size(), 5004); // the last line ends too
    EXPECT_EQ(lines[5002], "5\t2024-03-05 08:00:00\t5003\t0\t0\t1\r");
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=1").toInt(), 5003);
    EXPECT_EQ(op.labels.last(), "5003/5003");
}

TEST_P(RecordImportTest, LinesOfAnImportFile)
{
    AddRecord("5", "2024-03-05 08:00:00", 3);
    const QByteArray longLine(10000, 'a');
    const QByteArray file = QByteArray("9\t2024-03-05 08:00:00\t3\t0\r\n") // four fields
                            + "\r\n"                                       // blank: skipped
                            + "4711\t2024-03-05 08:00:00\t3\t0\t0\t1\r\n"  // unknown employee
                            + "9\t2024-13-05 08:00:00\t3\t0\t0\t1\r\n"     // no such month
                            + "9\t2024-03-05 09:00:00\tx\t0\t0\t1\r\n"     // terminal not a number
                            + "9\t2024-03-05 09:30:00\t3\t0\t0\r\n"        // five fields: no work code
                            + "10\t2024-03-05 09:00:00\t\t1\t2\t3\r\n"     // empty terminal: 0
                            + "10\t2024-03-06\t4\t1\t2\t3\r\n"             // a date alone: midnight
                            + longLine + "\r\n"                            // too long
                            + "5\t2024-03-05 08:00:00\t9\t0\t0\t1\r\n"     // stored already, other terminal
                            + "9\t\xFF\x00\x81\t3\t0\t0\t1\r\n"            // odd bytes
                            + "   \r\n"                                    // blanks only: skipped
                            + "10\t2024-03-07 10:00\t4\t0\t0\t0";          // no line end
    const RecordImportResult r = ImportBytes("import.txt", file);
    EXPECT_EQ(r.result, RecordImportResult::Result::Done);
    EXPECT_EQ(r.total, 11);
    EXPECT_EQ(r.succeeded, 4);
    EXPECT_EQ(Stored(),
              QStringList({"10|2024-03-05 09:00:00|0|1|2|3", "10|2024-03-06 00:00:00|4|1|2|3", "10|2024-03-07 10:00:00|4|0|0|0",
                           "5|2024-03-05 08:00:00|3|0|0|1", "9|2024-03-05 08:00:00|3|0|0|0"}));
    const QStringList expectedLines = {
        QString::fromUtf8("该记录中员工编号不存在：4711\t2024-03-05 08:00:00\t3\t0\t0\t1"),
        QString::fromUtf8("该记录的时间或数字无法识别：9\t2024-13-05 08:00:00\t3\t0\t0\t1"),
        QString::fromUtf8("该记录的时间或数字无法识别：9\t2024-03-05 09:00:00\tx\t0\t0\t1"),
        QString::fromUtf8("该记录的时间或数字无法识别：9\t2024-03-05 09:30:00\t3\t0\t0"),
        QString::fromUtf8("第 9 行太长，未导入"),
        QString::fromUtf8("重复记录：5\t2024-03-05 08:00:00\t9\t0\t0\t1"),
    };
    QStringList logged = op.lines.mid(1, op.lines.size() - 2); // between the start and the result lines
    ASSERT_EQ(logged.size(), 7) << logged.join('\n').toStdString();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(logged[i], expectedLines[i]);
    EXPECT_TRUE(logged[6].startsWith(QString::fromUtf8("该记录的时间或数字无法识别：9\t"))) << logged[6].toStdString();
}

// The lines are stored in runs: a punch met twice in the file is stored once, a line the database
// refuses is reported and costs no other line, and every line's report keeps its place in the file.
TEST_P(RecordImportTest, RepeatsAndARefusedLineAreReportedInTheirPlace)
{
    if (DM->kind() == DbKind::SQLite) {
        Exec("create trigger stlx_refuse before insert on Checkinout when new.Userid='10' "
             "begin select raise(abort, 'refused by the test'); end");
    } else {
        Exec("create or replace function stlx_refuse() returns trigger language plpgsql as $f$ begin if new.Userid='10' "
             "then raise exception 'refused by the test'; end if; return new; end $f$");
        Exec("create trigger stlx_refuse before insert on Checkinout for each row execute function stlx_refuse()");
    }
    const QByteArray file = QByteArray("5\t2024-03-05 08:00:00\t3\t0\t0\t1\r\n") // stored
                            + "5\t2024-03-05 08:00:00\t4\t0\t0\t1\r\n"           // the same punch, another terminal
                            + "10\t2024-03-05 09:00:00\t3\t0\t0\t1\r\n"          // refused
                            + "4711\t2024-03-05 08:00:00\t3\t0\t0\t1\r\n"        // unknown employee
                            + "9\t2024-03-05 10:00:00\t3\t0\t0\t1\r\n"           // stored
                            + "9\t2024-03-05 10:00:00\t3\t0\t0\t1\r\n";          // the same line again
    const RecordImportResult r = ImportBytes("repeats.txt", file);
    EXPECT_EQ(r.result, RecordImportResult::Result::Done);
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.succeeded, 2);
    EXPECT_EQ(Stored(), QStringList({"5|2024-03-05 08:00:00|3|0|0|1", "9|2024-03-05 10:00:00|3|0|0|1"}));
    const QStringList logged = op.lines.mid(1, op.lines.size() - 2);
    ASSERT_EQ(logged.size(), 4) << logged.join('\n').toStdString();
    EXPECT_EQ(logged[0], QString::fromUtf8("重复记录：5\t2024-03-05 08:00:00\t4\t0\t0\t1"));
    EXPECT_TRUE(logged[1].startsWith(QString::fromUtf8("数据库未能保存考勤记录："))) << logged[1].toStdString();
    EXPECT_TRUE(logged[1].contains("refused by the test")) << logged[1].toStdString();
    EXPECT_TRUE(logged[1].endsWith(QString::fromUtf8("10\t2024-03-05 09:00:00\t3\t0\t0\t1"))) << logged[1].toStdString();
    EXPECT_EQ(logged[2], QString::fromUtf8("该记录中员工编号不存在：4711\t2024-03-05 08:00:00\t3\t0\t0\t1"));
    EXPECT_EQ(logged[3], QString::fromUtf8("重复记录：9\t2024-03-05 10:00:00\t3\t0\t0\t1"));
}

TEST_P(RecordImportTest, HostileFilesAreRefusedInBoundedMemory)
{
    // A line of 8 MB without any line end, then one good line; then a file of NULs and stray CRs.
    QByteArray file(8 << 20, 'x');
    file += "\n5\t2024-03-05 08:00:00\t3\t0\t0\t1\r\n";
    WriteBytes(m_dir.filePath("long.txt"), file);
    RecordImportResult r = ImportRecordFile(*DM, m_dir.filePath("long.txt"), op, user, 936);
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(r.succeeded, 1);

    QByteArray odd(100000, '\0');
    for (int i = 0; i < odd.size(); i += 97)
        odd[i] = '\r';
    WriteBytes(m_dir.filePath("odd.txt"), odd);
    r = ImportRecordFile(*DM, m_dir.filePath("odd.txt"), op, user, 936);
    EXPECT_EQ(r.result, RecordImportResult::Result::Done);
    EXPECT_EQ(r.total, 1);
    EXPECT_EQ(r.succeeded, 0);

    r = ImportRecordFile(*DM, m_dir.filePath("absent.txt"), op, user, 936);
    EXPECT_EQ(r.result, RecordImportResult::Result::Failed);
    EXPECT_TRUE(r.text.contains(m_dir.filePath("absent.txt")));
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 1);
}

TEST_P(RecordImportTest, StopRightsAndTheUtf8Mark)
{
    // Stop is looked at once before the first line and then every RowStopCheck::EveryRows lines:
    // pressed at the third look, the lines of the first two stretches are stored.
    QByteArray file;
    for (int i = 0; i < 600; ++i)
        file += QStringLiteral("5\t2024-03-05 %1:%2:00\t3\t0\t0\t1\r\n")
                    .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .toLatin1();
    WriteBytes(m_dir.filePath("five.txt"), file);
    op.stopAfter = 2;
    const RecordImportResult stopped = ImportRecordFile(*DM, m_dir.filePath("five.txt"), op, user, 936);
    EXPECT_EQ(stopped.result, RecordImportResult::Result::Stopped);
    EXPECT_EQ(stopped.text, QString::fromUtf8("导入考勤记录被终止"));
    EXPECT_EQ(stopped.succeeded, 2 * RowStopCheck::EveryRows);
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 2 * RowStopCheck::EveryRows); // what was stored stays stored
    EXPECT_EQ(Scalar(QStringLiteral("select max(%1) from Checkinout").arg(CheckTimeTextExpression(DM->kind()))).toString(),
              "2024-03-05 16:31:00"); // the last line of the second stretch
    EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 0);

    TLoginUser exportOnly = user;
    exportOnly.Power[13] = 1 | 2;
    op.stopAfter = -1;
    op.files = {m_dir.filePath("five.txt")};
    EXPECT_EQ(RunRecordImport(*DM, op, exportOnly, 936).result, RecordImportResult::Result::Refused);
    EXPECT_EQ(op.files.size(), 1u); // no dialog was shown
    TLoginUser importOnly = user;
    importOnly.Power[13] = 1 | 4;
    EXPECT_EQ(RunExchangeExport(*DM, ExchangeSelection{}, op, importOnly, 936).result, ExchangeExportResult::Result::Refused);

    // Employee ids in another script, from a file saved as UTF-8 with its mark.
    Exec("insert into Userinfo(Userid,Name,Deptid) values(:u,'Dee',1)", {{"u", QString::fromUtf8("张7")}});
    WriteBytes(m_dir.filePath("utf8.txt"),
               QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("张7\t2024-03-05 08:00:00\t3\t0\r\n").toUtf8());
    const RecordImportResult utf8 = ImportRecordFile(*DM, m_dir.filePath("utf8.txt"), op, user, 936);
    EXPECT_EQ(utf8.succeeded, 1);
    // And the same in the language's code page.
    WriteBytes(m_dir.filePath("gbk.txt"), CodePageEncode(QString::fromUtf8("张7\t2024-03-05 09:00:00\t3\t0\r\n"), 936));
    EXPECT_EQ(ImportRecordFile(*DM, m_dir.filePath("gbk.txt"), op, user, 936).succeeded, 1);
}

TEST(RecordExchangeLine, FieldsAsTheImportCutsThem)
{
    const struct
    {
        const char *line;
        QStringList fields;
    } cases[] = {
        {"1\t2\t3\t4\t5\t6", {"1", "2", "3", "4", "5", "6"}},
        {"1\t2\t3\t4", {"1", "2", "3", "4", "0", "0"}},
        {"1\t2\t\t4", {"1", "2", "0", "4", "0", "0"}},
        {"1\t2\t3\t4\t5", {"1", "2", "3", "4", "", "5"}},
        {"1\t2\t3\t4\t5\t6\t7", {"1", "2", "3", "4", "5", "6\t7"}},
        {"1", {"1", "", "0", "", "0", "0"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitRecordExchangeLine(QString::fromUtf8(c.line)), c.fields) << c.line;
    CheckinRow row;
    row.Userid = "42";
    row.CheckTime = "2024-03-05 08:07:09";
    row.Sensorid = 3;
    row.CheckType = 1;
    row.WorkType = 4;
    row.AttFlag = 8;
    const QString line = RecordExchangeLine(row);
    EXPECT_EQ(line, "42\t2024-03-05 08:07:09\t3\t1\t4\t8");
    CheckinRow back;
    ASSERT_TRUE(ParseRecordExchangeLine(line, &back));
    EXPECT_EQ(RecordExchangeLine(back), line);
    EXPECT_FALSE(ParseRecordExchangeLine("42\t2024-03-05 08:07:09 junk\t3\t1\t4\t8", &back));
    EXPECT_FALSE(ParseRecordExchangeLine("42\t2024-03-05 08:07:09\t99999999999\t1\t4\t8", &back));
}

STLX_BOTH_KINDS(RecordImportTest);

} // namespace
