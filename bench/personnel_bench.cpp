// The personnel tab over a large staff: employees with two finger templates each, a terminal right and
// two custom fields, driven through the tab's own page and ribbon commands:
//   - the employee export to a workbook ("导出人员");
//   - the import of that workbook into an empty table, and again over the stored employees (every row
//     overwritten);
//   - opening the tab (department tree, employee query, template presence and terminal columns,
//     first screen formatted);
//   - scrolling: one page read on and a screen formatted, and the whole grid scrolled to its end.
// The export is held against its limit in the same run: the same columns read with the sqlite3 C API
// (the rights in one pass into a look-up) and the same cells written with libxlsxwriter.
// Every figure is min and median of the runs. Run by hand (no display needed):
//   personnel_bench [employees] [runs] ["Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."]
// Without a connection string only SQLite is measured. The PostgreSQL database must be one this program
// may empty (every table it fills is emptied first).
#include "bench/benchoperator.h"
#include "bench/benchstats.h"
#include "bench/lxwlimit.h"
#include "core/db/datamodule.h"
#include "core/db/dbkind.h"
#include "core/db/gridmodel.h"
#include "core/db/upgrade.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "core/ui/tabpage.h"
#include "management/ui/personnelpage.h"
#include "platform/appdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int ScreenRows = 30;
constexpr int TemplateBytes = 338;

void Line(const char *what, const Stats &s)
{
    std::printf("  %-52s min %8.3f s  median %8.3f s\n", what, s.min, s.median);
}

bool Exec(const QString &sql)
{
    QSqlQuery q(DM->database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

int Count(const char *table)
{
    QSqlQuery q(DM->database());
    return q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))) && q.next() ? q.value(0).toInt() : -1;
}

// Five departments (one company, four below it), two terminals, employees 1..n spread over them, each with fingers 0 and 1, a
// right on terminal 1 and two custom values.
bool Fill(int employees)
{
    for (const char *table : {"UserFinger", "UserPower", "Userinfo", "Dept", "FingerClient", "OPLog"})
        if (!Exec(QStringLiteral("delete from %1").arg(QLatin1String(table))))
            return false;
    bool ok = Exec(QStringLiteral("update BasePara set CustomField = 'Blood,Shoe,'"));
    for (int d = 1; d <= 5; ++d)
        ok = ok
             && Exec(QStringLiteral("insert into Dept(Deptid,DeptName,SupDeptid) values(%1,'Department %1',%2)")
                         .arg(d)
                         .arg(d == 1 ? 0 : 1));
    for (int t = 1; t <= 2; ++t)
        ok = ok
             && Exec(
                 QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,deviceflag) values(%1,%1,'Gate %1',0)")
                     .arg(t));
    QSqlDatabase db = DM->database();
    db.transaction();
    QSqlQuery user(db), finger(db), power(db);
    user.prepare(QStringLiteral("insert into Userinfo(Userid,UserCode,Name,Deptid,Sex,Duty,Telephone,Cardnum,OtherInfo,"
                                "IsAtt,Isovertime,Isrest,ClassFlag) values(?,?,?,?,?,?,?,?,?,1,1,1,1)"));
    finger.prepare(QStringLiteral("insert into UserFinger(Userid,Fingerid,FPTemplate) values(?,?,?)"));
    power.prepare(QStringLiteral("insert into UserPower(Userid,ClientNumber,PowerFlag) values(?,1,1)"));
    QByteArray templ(TemplateBytes, '\0');
    for (int e = 1; ok && e <= employees; ++e) {
        const QString id = QString::number(e);
        for (const QVariant &v :
             {QVariant(id), QVariant(QStringLiteral("C") + id), QVariant(QStringLiteral("Employee %1").arg(e)),
              QVariant(e % 5 + 1), QVariant(QString::fromUtf8(e % 2 ? "男" : "女")), QVariant(QStringLiteral("Clerk")),
              QVariant(QStringLiteral("555-%1").arg(e)), QVariant(QString::number(1000000 + e)),
              QVariant(QStringLiteral("A,%1,").arg(e % 47))})
            user.addBindValue(v);
        ok = user.exec();
        for (int f = 0; ok && f < 2; ++f) {
            for (int i = 0; i < TemplateBytes; ++i)
                templ[i] = static_cast<char>((e * 31 + f * 7 + i) & 0xFF);
            finger.addBindValue(id);
            finger.addBindValue(f);
            finger.addBindValue(templ);
            ok = finger.exec();
        }
        power.addBindValue(id);
        ok = ok && power.exec();
    }
    if (!ok) {
        std::fprintf(stderr, "fill: %s %s %s\n", qPrintable(user.lastError().text()), qPrintable(finger.lastError().text()),
                     qPrintable(power.lastError().text()));
        db.rollback();
        return false;
    }
    return db.commit();
}

// The employee export's columns straight from the sqlite3 C API to libxlsxwriter: code, id (a number),
// card, name, department, sex, duty, the two dates, telephone, address, the terminals and the two custom
// values, in the order of the id, under a header row.
bool ExportLimit(const QString &databaseFile, const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    std::unordered_map<std::string, std::string> terminals;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select Userid, clientnumber from UserPower order by Userid,clientnumber", -1, &st, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string &list = terminals[reinterpret_cast<const char *>(sqlite3_column_text(st, 0))];
            if (!list.empty())
                list += ',';
            list += reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        }
    sqlite3_finalize(st);
    LxwLimit limit(path, "Sheet1");
    lxw_worksheet *sheet = limit.sheet;
    lxw_format *text = limit.text;
    const char *headers[] = {"Code", "Id",    "Card",      "Name",    "Dept",      "Sex",   "Duty",
                             "Born", "Hired", "Telephone", "Address", "Terminals", "Blood", "Shoe"};
    for (lxw_col_t c = 0; c < 14; ++c) {
        worksheet_set_column(sheet, c, c, 100 / 7.0, nullptr);
        worksheet_write_string(sheet, 0, c, headers[c], text);
    }
    lxw_row_t row = 0;
    const auto cell = [&](lxw_col_t c, const unsigned char *value, int bytes) {
        if (value && bytes > 0)
            worksheet_write_string(sheet, row, c, std::string(reinterpret_cast<const char *>(value), size_t(bytes)).c_str(),
                                   text);
    };
    bool ok = sqlite3_prepare_v2(db,
                                 "select u.UserCode, u.Userid, u.Cardnum, u.Name, d.DeptName, u.Sex, u.Duty, "
                                 "substr(u.Birthday,1,10), substr(u.EmployDate,1,10), u.Telephone, u.Address, u.OtherInfo "
                                 "from Userinfo u left join Dept d on d.Deptid = u.Deptid order by cast(u.Userid as integer)",
                                 -1, &st, nullptr)
              == SQLITE_OK;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        ++row;
        for (int c = 0; c < 11; ++c)
            if (c == 1)
                worksheet_write_number(sheet, row, 1, double(sqlite3_column_int64(st, 1)), nullptr);
            else
                cell(lxw_col_t(c), sqlite3_column_text(st, c), sqlite3_column_bytes(st, c));
        const auto found = terminals.find(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        if (found != terminals.end())
            worksheet_write_string(sheet, row, 11, found->second.c_str(), text);
        const std::string other(reinterpret_cast<const char *>(sqlite3_column_blob(st, 11)),
                                size_t(sqlite3_column_bytes(st, 11)));
        size_t from = 0;
        for (lxw_col_t c = 12; c < 14 && from <= other.size(); ++c) {
            const size_t comma = std::min(other.find(',', from), other.size());
            if (comma > from)
                worksheet_write_string(sheet, row, c, other.substr(from, comma - from).c_str(), text);
            from = comma + 1;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return limit.Close() && ok && row > 0;
}

qint64 FormatScreen(const TGridModel &model, int first)
{
    qint64 chars = 0;
    for (int r = first; r < first + ScreenRows && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    return chars;
}

int BenchKind(const QString &connection, const QString &folder, int employees, int runs)
{
    const DbKind kind = DatabaseKind(connection);
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("%s, %d employees with two templates each, %d runs (load average %.1f)\n",
                kind == DbKind::SQLite ? "SQLite" : "PostgreSQL", employees, runs, load[0]);
    TDM dm;
    DM = &dm;
    QString error;
    if (!dm.openConnection(connection, &error) || !UpgradeDatabase({}, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    QElapsedTimer fillClock;
    fillClock.start();
    if (!Fill(employees))
        return 2;
    std::printf("  (filled in %.1f s)\n", static_cast<double>(fillClock.elapsed()) / 1000.0);

    BenchOperator op;
    TPageContext context;
    context.dm = &dm;
    context.op = &op;
    qint64 sink = 0;

    // Opening the tab: a new page each run, as the window builds it, shown and its first screen drawn.
    const Stats opened = Measure(runs, {}, [&] {
        TPersonnelPage page(context);
        page.resize(1200, 700);
        page.pageShown();
        sink += FormatScreen(page.model(), 0);
        if (page.model().rowCount() == 0)
            std::fprintf(stderr, "no rows of %d employees: %s\n", Count("Userinfo"), qPrintable(dm.QryUser.sql()));
        return page.model().rowCount() > 0;
    });
    Line("open the tab (query, presence, first screen)", opened);

    {
        TPersonnelPage page(context);
        page.resize(1200, 700);
        page.pageShown();
        TGridModel &model = page.model();
        const Stats onePage = Measure(runs, {}, [&] {
            if (!model.canFetchMore({}))
                return true;
            model.fetchMore({});
            sink += FormatScreen(model, std::max(0, model.rowCount() - ScreenRows));
            return true;
        });
        Line("scroll one page on (read it, format a screen)", onePage);
        const Stats toEnd = Measure(
            runs, [&] { page.search(); },
            [&] {
                while (model.canFetchMore({})) {
                    model.fetchMore({});
                    sink += FormatScreen(model, std::max(0, model.rowCount() - ScreenRows));
                }
                return model.rowCount() == employees;
            });
        Line("scroll the whole grid to its end", toEnd);

        const auto handlers = page.ribbonHandlers();
        op.file = folder + QStringLiteral("/employees.xlsx");
        const Stats exported = Measure(
            runs, [&] { QFile::remove(op.file); },
            [&] {
                handlers.value(QStringLiteral("S_ExportUser"))();
                return QFile::exists(op.file) && QFile(op.file).size() > 0;
            });
        Line("export to a workbook", exported);
        std::printf("    workbook: %lld bytes\n", static_cast<long long>(QFile(op.file).size()));
        if (kind == DbKind::SQLite) {
            const QString limitFile = folder + QStringLiteral("/limit.xlsx");
            const Stats limit = Measure(runs, {}, [&] { return ExportLimit(SqliteFilePath(connection), limitFile); });
            Line("  limit: C API read, libxlsxwriter write", limit);
            std::printf("    workbook: %lld bytes; export %.2fx the limit (median)\n",
                        static_cast<long long>(QFile(limitFile).size()), limit.median > 0 ? exported.median / limit.median : 0.0);
        }

        const auto emptyStaff = [&] {
            Exec(QStringLiteral("delete from UserPower"));
            Exec(QStringLiteral("delete from Userinfo"));
        };
        const Stats imported = Measure(runs, emptyStaff, [&] {
            handlers.value(QStringLiteral("S_ImportUser"))();
            return Count("Userinfo") == employees && Count("UserPower") == employees;
        });
        Line("import the workbook into an empty table", imported);
        const Stats overwritten = Measure(runs, {}, [&] {
            handlers.value(QStringLiteral("S_ImportUser"))();
            return Count("Userinfo") == employees;
        });
        Line("import again, every employee overwritten", overwritten);
    }
    if (sink == 42)
        std::printf(" ");
    dm.closeConnection();
    DM = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int employees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString server = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    LoginUser = TLoginUser();
    LoginUser.Name = AdminOperatorName;
    LoginUser.DeptS = QStringLiteral("0,1,2,3,4,5"); // the departments Fill makes
    for (int word : {1, 4, 5, 13})
        LoginUser.Power[word] = 0x7FFFFFFF;
    int rc = BenchKind(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/DB/Stellanox.db"),
                       dir.path(), employees, runs);
    if (rc == 0 && !server.isEmpty())
        rc = BenchKind(server, dir.path(), employees, runs);
    else if (server.isEmpty())
        std::printf("(no PostgreSQL connection string given: PostgreSQL not measured)\n");
    return rc;
}
