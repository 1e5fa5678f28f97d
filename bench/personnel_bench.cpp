// The personnel tab over a large staff: employees with two finger templates each, a terminal right and
// two custom fields, driven through the tab's own page and ribbon commands:
//   - the employee export to a workbook ("导出人员");
//   - the import of that workbook into an empty table, and again over the stored employees (every row
//     overwritten);
//   - opening the tab (department tree, employee query, template presence and terminal columns,
//     first screen formatted);
//   - scrolling: one page read on and a screen formatted, and the whole grid scrolled to its end.
// The export is held against its limit in the same run: the same columns read with the sqlite3 C API
// (the rights in one pass into a look-up) and the same cells written with libxlsxwriter. The import into
// the empty table is held against the same workbook inflated with libzip and parsed with expat, every
// row given the import's checks and stored with the sqlite3 C API (statements prepared once, one
// transaction) or, on PostgreSQL, with libpq in batches (the stored ids read once, COPY of the
// employees and their rights).
// Every figure is min and median of the runs. Run by hand (no display needed):
//   personnel_bench [--import] [employees] [runs] ["Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."]
// --import measures the imports alone.
// Without a connection string only SQLite is measured. The PostgreSQL database must be one this program
// may empty (every table it fills is emptied first).
#include "bench/benchoperator.h"
#include "bench/benchstats.h"
#include "bench/lxwlimit.h"
#include "bench/pgconninfo.h"
#include "core/db/connectionstring.h"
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
#include <cstring>
#include <expat.h>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <zip.h>

namespace {

constexpr int ScreenRows = 30;
// The size in bytes of each finger template that Fill stores; the content is only a pattern.
constexpr int TemplateBytes = 338;

void Line(const char *what, const Stats &s)
{
    std::printf("  %-52s min %8.3f s  median %8.3f s\n", what, s.min, s.median);
}

// Runs one statement on the database of the global DM, which must be set and open by then. A
// failure is printed with its statement, and the caller decides whether to stop.
bool Exec(const QString &sql)
{
    QSqlQuery q(DM->database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// A failed count gives -1, which can never equal the number of employees (at least 1), so a check
// built on it fails too.
int Count(const char *table)
{
    QSqlQuery q(DM->database());
    return q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))) && q.next() ? q.value(0).toInt() : -1;
}

// Five departments (one company, four below it), two terminals, employees 1..n spread over them, each with fingers 0 and 1, a
// right on terminal 1 and two custom values.
bool Fill(int employees)
{
    // Rows that name an employee go before Userinfo, and Userinfo goes before the Dept it names.
    // The first failure ends the fill.
    for (const char *table : {"UserFinger", "UserPower", "Userinfo", "Dept", "FingerClient", "OPLog"})
        if (!Exec(QStringLiteral("delete from %1").arg(QLatin1String(table))))
            return false;
    // Each field name is closed by a comma. The import limits count the commas to learn the number
    // of custom fields, so this text means two.
    bool ok = Exec(QStringLiteral("update BasePara set CustomField = 'Blood,Shoe,'"));
    for (int d = 1; d <= 5; ++d)
        ok = ok
             && Exec(QStringLiteral("insert into Dept(Deptid,DeptName,SupDeptid) values(%1,'Department %1',%2)")
                         .arg(d)
                         .arg(d == 1 ? 0 : 1));
    // One arg call replaces every %1 in the text: terminal 2 gets the id 2, the number 2 and the
    // name 'Gate 2'.
    for (int t = 1; t <= 2; ++t)
        ok = ok
             && Exec(
                 QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,deviceflag) values(%1,%1,'Gate %1',0)")
                     .arg(t));
    QSqlDatabase db = DM->database();
    // The employees, templates and rights are stored in one transaction. The deletes, departments
    // and terminals above are outside it and stay as they are when it is rolled back.
    db.transaction();
    QSqlQuery user(db), finger(db), power(db);
    user.prepare(QStringLiteral("insert into Userinfo(Userid,UserCode,Name,Deptid,Sex,Duty,Telephone,Cardnum,OtherInfo,"
                                "IsAtt,Isovertime,Isrest,ClassFlag) values(?,?,?,?,?,?,?,?,?,1,1,1,1)"));
    finger.prepare(QStringLiteral("insert into UserFinger(Userid,Fingerid,FPTemplate) values(?,?,?)"));
    power.prepare(QStringLiteral("insert into UserPower(Userid,ClientNumber,PowerFlag) values(?,1,1)"));
    QByteArray templ(TemplateBytes, '\0');
    for (int e = 1; ok && e <= employees; ++e) {
        // Employee 7 becomes id 7, code C7, department 7 % 5 + 1 = 3, card 1000007 and the custom
        // values "A,7,". The order of the values must follow the columns of the prepared insert.
        const QString id = QString::number(e);
        for (const QVariant &v :
             {QVariant(id), QVariant(QStringLiteral("C") + id), QVariant(QStringLiteral("Employee %1").arg(e)),
              QVariant(e % 5 + 1), QVariant(QString::fromUtf8(e % 2 ? "男" : "女")), QVariant(QStringLiteral("Clerk")),
              QVariant(QStringLiteral("555-%1").arg(e)), QVariant(QString::number(1000000 + e)),
              QVariant(QStringLiteral("A,%1,").arg(e % 47))})
            user.addBindValue(v);
        ok = user.exec();
        for (int f = 0; ok && f < 2; ++f) {
            // The pattern differs by employee and finger: employee 1, finger 1 starts at 31 + 7 =
            // 38 and counts up by one, wrapping after 255.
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
    // Any of the three statements may have stopped the loop, so the errors of all three are
    // printed.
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
    // Maps an id to its terminals as one text. Reading the rights once here spares a query per
    // employee, and the order by clientnumber makes each list ascend: terminals 1 and 3 become
    // "1,3".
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
    // In constant memory mode libxlsxwriter keeps only the current row, so rows have to be written
    // from top to bottom: the header first, then the employees.
    LxwLimit limit(path, "Sheet1");
    lxw_worksheet *sheet = limit.sheet;
    lxw_format *text = limit.text;
    const char *headers[] = {"Code", "Id",    "Card",      "Name",    "Dept",      "Sex",   "Duty",
                             "Born", "Hired", "Telephone", "Address", "Terminals", "Blood", "Shoe"};
    for (lxw_col_t c = 0; c < 14; ++c) {
        // The width is given in characters, here about 14.3.
        worksheet_set_column(sheet, c, c, 100 / 7.0, nullptr);
        worksheet_write_string(sheet, 0, c, headers[c], text);
    }
    lxw_row_t row = 0;
    // Writes into whatever row is current, since `row` is captured by reference. A null or empty
    // value leaves no cell at all.
    const auto cell = [&](lxw_col_t c, const unsigned char *value, int bytes) {
        if (value && bytes > 0)
            worksheet_write_string(sheet, row, c, std::string(reinterpret_cast<const char *>(value), size_t(bytes)).c_str(),
                                   text);
    };
    // The cast sorts ids as numbers, so 2 comes before 10. The left join keeps employees whose
    // department is not found, and substr cuts a date with a time down to its first ten
    // characters.
    bool ok = sqlite3_prepare_v2(db,
                                 "select u.UserCode, u.Userid, u.Cardnum, u.Name, d.DeptName, u.Sex, u.Duty, "
                                 "substr(u.Birthday,1,10), substr(u.EmployDate,1,10), u.Telephone, u.Address, u.OtherInfo "
                                 "from Userinfo u left join Dept d on d.Deptid = u.Deptid order by cast(u.Userid as integer)",
                                 -1, &st, nullptr)
              == SQLITE_OK;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        // Raised before the cells are written, which leaves row 0 to the headers and makes `row`
        // the number of employees at the end.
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
        // Splits the custom values at their commas: "A,7," puts A in column 12 and 7 in column 13.
        // An empty value writes no cell but still uses up its column, and a last value without a
        // comma runs to the end of the text.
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
    // Close comes first in the condition so that the workbook is finished even after a failed
    // query. A result without employees counts as a failure.
    return limit.Close() && ok && row > 0;
}

// The import's limit reads the workbook as any reader has to at least: the sheet part (and the shared
// strings, when the file has them) inflated with libzip and parsed with expat, every cell's text kept
// by its row and column.
using SheetRow = std::vector<std::string>;

struct SheetParse
{
    // Points at the strings of another SheetParse, which must outlive this one; null while the
    // shared strings themselves are parsed.
    const std::vector<std::string> *shared = nullptr;
    std::vector<std::string> strings; // filled while the shared strings are parsed
    std::vector<SheetRow> rows;
    std::string text;
    // Zero-based column of the open cell, -1 outside any cell. The handlers serve both parts of
    // the workbook, and this value tells them whether a text belongs to a cell or to a shared
    // string.
    int column = -1;
    bool sharedCell = false, inText = false;
};

void XMLCALL SheetStart(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto *p = static_cast<SheetParse *>(data);
    if (std::strcmp(name, "row") == 0) {
        p->rows.emplace_back();
    } else if (std::strcmp(name, "c") == 0) {
        // Reset for each cell, so one without a usable reference keeps -1 and SheetEnd drops its
        // value instead of storing it under the column before.
        p->column = -1;
        p->sharedCell = false;
        for (int a = 0; attributes[a]; a += 2) {
            if (std::strcmp(attributes[a], "r") == 0) {
                int column = 0;
                // Reads the letters as a number in base 26 with A as 1, stopping at the row
                // digits: for "AB12" that is 1 * 26 + 2 = 28, so column 27 counted from zero.
                for (const char *c = attributes[a + 1]; *c >= 'A' && *c <= 'Z'; ++c)
                    column = column * 26 + (*c - 'A' + 1);
                p->column = column - 1;
            } else if (std::strcmp(attributes[a], "t") == 0) {
                // With type "s" the value is an index into the shared strings; with any other type
                // the text itself is kept.
                p->sharedCell = std::strcmp(attributes[a + 1], "s") == 0;
            }
        }
    } else if (std::strcmp(name, "si") == 0) {
        p->text.clear();
    } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
        // Inside a shared string the column is -1 and the text is not cleared, so the pieces of a
        // formatted string join: runs "Ab" and "cd" give "Abcd".
        if (p->column >= 0)
            p->text.clear();
        p->inText = true;
    }
}

void XMLCALL SheetEnd(void *data, const XML_Char *name)
{
    auto *p = static_cast<SheetParse *>(data);
    if (std::strcmp(name, "si") == 0) {
        // Strings are added in file order, so the position in the vector is the index that cells
        // refer to.
        p->strings.push_back(std::move(p->text));
        p->text.clear();
    } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
        p->inText = false;
        // A text of the shared strings stays in `text` until its si element ends.
        if (p->column < 0 || p->rows.empty())
            return;
        SheetRow &row = p->rows.back();
        // A row grows only as far as its last cell with a value. Skipped columns are empty
        // strings, and readers must check the size before they index.
        if (row.size() <= std::size_t(p->column))
            row.resize(std::size_t(p->column) + 1);
        if (!p->sharedCell)
            row[std::size_t(p->column)] = std::move(p->text);
        else if (const std::size_t index = std::strtoul(p->text.c_str(), nullptr, 10); p->shared && index < p->shared->size())
            row[std::size_t(p->column)] = (*p->shared)[index];
    } else if (std::strcmp(name, "c") == 0) {
        p->column = -1;
    }
}

void XMLCALL SheetText(void *data, const XML_Char *text, int size)
{
    // Expat may deliver one text in several calls, so the pieces are appended. Text outside v and
    // t elements, such as a formula, is ignored.
    auto *p = static_cast<SheetParse *>(data);
    if (p->inText)
        p->text.append(text, std::size_t(size));
}

// Inflates one part of the archive in pieces of 64 KB and feeds them to expat, which fills `parse`
// through the handlers above. Returns false when the part does not exist or is not well-formed.
bool ParsePart(zip_t *zip, const char *part, SheetParse &parse)
{
    zip_file_t *file = zip_fopen(zip, part, 0);
    if (!file)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &parse);
    XML_SetElementHandler(parser, SheetStart, SheetEnd);
    XML_SetCharacterDataHandler(parser, SheetText);
    std::vector<char> chunk(64 * 1024);
    bool ok = true;
    // The loop ends on the end of the part as well as on a read error. The closing call with
    // XML_TRUE tells them apart in most cases, because a document cut short still has open
    // elements and fails.
    for (zip_int64_t got; ok && (got = zip_fread(file, chunk.data(), chunk.size())) > 0;)
        ok = XML_Parse(parser, chunk.data(), int(got), XML_FALSE) == XML_STATUS_OK;
    ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    zip_fclose(file);
    return ok;
}

std::vector<SheetRow> ReadSheetLimit(const QString &path)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return {};
    // The shared strings have to be complete before the sheet is parsed, because SheetEnd replaces
    // an index by its text at once. The result is not checked, since a workbook with its texts
    // inside the cells has no such part.
    SheetParse strings;
    ParsePart(zip, "xl/sharedStrings.xml", strings);
    SheetParse sheet;
    sheet.shared = &strings.strings;
    const bool ok = ParsePart(zip, "xl/worksheets/sheet1.xml", sheet);
    // Closes the archive without writing anything back.
    zip_discard(zip);
    return ok ? std::move(sheet.rows) : std::vector<SheetRow>{};
}

// One employee row after the import's checks, as the limit stores it.
struct LimitEmployee
{
    std::string id, code, card, name, sex, duty, birthday, employed, telephone, address, other;
    // The department of a row whose department name is unknown.
    int dept = 1;
    // Tells values that were given from none at all: two empty custom values still make `other`
    // ",,", and with this flag false null is stored instead.
    bool hasOther = false;
    std::vector<int> terminals;
};

std::string Trimmed(const std::string &s)
{
    // A text of blanks only has no first character to find and gives an empty string, so a cell
    // holding just spaces counts as empty.
    const std::size_t from = s.find_first_not_of(" \t\r\n");
    return from == std::string::npos ? std::string() : s.substr(from, s.find_last_not_of(" \t\r\n") - from + 1);
}

std::size_t Characters(const std::string &s)
{
    // Counts every byte that does not continue a UTF-8 character (continuation bytes have the form
    // 10xxxxxx), so 男 with its three bytes is one character. The column sizes are meant in
    // characters.
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool LimitDate(const std::string &text)
{
    int y = 0, m = 0, d = 0;
    // A missing date is allowed and is later stored as null.
    if (text.empty())
        return true;
    // Only the beginning is read, so text after the day does not matter.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1)
        return false;
    // February has 29 days in the table, and the return narrows that to leap years: 2024-02-29 and
    // 2000-02-29 pass, 2023-02-29 and 1900-02-29 do not.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return d <= days[m - 1] && (m != 2 || d < 29 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

// The rows the import would store: up to the first empty id, an id of 1 to 12 digits not beginning with
// 0, no comma in a custom value, every cell within its column's size, dates that are dates, the
// department by its name (1 when unknown), the terminals that exist.
std::vector<LimitEmployee> CheckedRows(const std::vector<SheetRow> &rows, int customFields,
                                       const std::unordered_map<std::string, int> &departments,
                                       const std::unordered_set<int> &terminals)
{
    // Largest number of characters in each of the first twelve columns, in sheet order. The 0 of
    // the two date columns means no length check, as LimitDate checks them; columns after the
    // twelfth may have 200.
    static const std::size_t limits[] = {20, 20, 20, 50, 50, 10, 50, 0, 0, 50, 150, 8000};
    std::vector<LimitEmployee> out;
    // Starts at 1 because row 0 holds the headers.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const SheetRow &row = rows[r];
        // Gives an empty string for a column past the end of the row, since the parser keeps rows
        // only as long as their last value.
        const auto cell = [&row](std::size_t c) { return c < row.size() ? Trimmed(row[c]) : std::string(); };
        LimitEmployee e;
        e.id = cell(1);
        // An empty id ends the whole import, whereas a malformed one, such as "012" or "12a",
        // skips just its row.
        if (e.id.empty())
            break;
        if (e.id.size() > 12 || e.id[0] < '1' || e.id[0] > '9' || e.id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        bool fits = true;
        // Every value is closed by a comma, the form Fill stores: A and 7 become "A,7,". A comma
        // inside a value would shift the ones after it, so such a row is refused.
        for (int i = 0; i < customFields; ++i) {
            const std::string value = cell(12 + std::size_t(i));
            fits = fits && value.find(',') == std::string::npos;
            e.hasOther = e.hasOther || !value.empty();
            e.other += value + ',';
        }
        for (std::size_t c = 0; fits && c < row.size(); ++c) {
            const std::size_t limit = c < 12 ? limits[c] : 200;
            fits = limit == 0 || Characters(Trimmed(row[c])) <= limit;
        }
        e.birthday = cell(7);
        e.employed = cell(8);
        if (!fits || !LimitDate(e.birthday) || !LimitDate(e.employed))
            continue;
        // Without a code or a name the id takes its place.
        e.code = cell(0).empty() ? e.id : cell(0);
        e.card = cell(2);
        e.name = cell(3).empty() ? e.id : cell(3);
        const auto dept = departments.find(cell(4));
        e.dept = dept == departments.end() ? 1 : dept->second;
        e.sex = cell(5);
        e.duty = cell(6);
        e.telephone = cell(9);
        e.address = cell(10);
        const std::string list = cell(11);
        // Reads numbers split by any single character: "1,2" gives 1, steps over the comma and
        // gives 2. Where no number starts, strtol leaves `end` at `c` and the loop moves on by one
        // character, so it always comes to an end. Unknown and repeated terminals are dropped.
        for (const char *c = list.c_str(); *c;) {
            char *end = nullptr;
            const long number = std::strtol(c, &end, 10);
            if (end != c && terminals.count(int(number))
                && std::find(e.terminals.begin(), e.terminals.end(), int(number)) == e.terminals.end())
                e.terminals.push_back(int(number));
            c = *end ? end + 1 : end;
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The import into an empty table through the sqlite3 C API: the workbook read and checked as above,
// each id looked up before it is stored, statements prepared once, one transaction. Returns the
// employees stored; -1 when a step failed.
long ImportLimitSqlite(const QString &databaseFile, const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(databaseFile).constData(), &db) != SQLITE_OK)
        return -1;
    // The program's own connection has the same file open, so a lock is waited for, up to five
    // seconds, before a statement fails.
    sqlite3_busy_timeout(db, 5000);
    // Calls `row` for each row of a query. A statement that cannot be prepared yields no rows.
    const auto each = [db](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                row(st);
        sqlite3_finalize(st);
    };
    const auto text = [](sqlite3_stmt *st, int c) {
        const unsigned char *t = sqlite3_column_text(st, c);
        return t ? std::string(reinterpret_cast<const char *>(t)) : std::string();
    };
    long stored = -1;
    // The look-ups below and all the inserts belong to this one transaction.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    int customFields = 0;
    each("select CustomField from BasePara", [&](sqlite3_stmt *st) {
        const std::string fields = text(st, 0);
        // Counts the closing commas: "Blood,Shoe," has two fields.
        customFields = int(std::count(fields.begin(), fields.end(), ','));
    });
    std::unordered_map<std::string, int> departments;
    // emplace keeps the first entry, so of two departments with the same name the one with the
    // lower id is used.
    each("select Deptid, DeptName from Dept order by Deptid",
         [&](sqlite3_stmt *st) { departments.emplace(text(st, 1), sqlite3_column_int(st, 0)); });
    std::unordered_set<int> terminals;
    each("select clientnumber from fingerclient", [&](sqlite3_stmt *st) { terminals.insert(sqlite3_column_int(st, 0)); });
    // Rights already stored, as "id,terminal"; terminal 1 of employee 7 is "7,1".
    std::unordered_set<std::string> held;
    each("select userid, clientnumber from userpower",
         [&](sqlite3_stmt *st) { held.insert(text(st, 0) + ',' + std::to_string(sqlite3_column_int(st, 1))); });
    const std::vector<LimitEmployee> employees = CheckedRows(ReadSheetLimit(path), customFields, departments, terminals);
    sqlite3_stmt *exists = nullptr, *insert = nullptr, *right = nullptr;
    bool ok = sqlite3_prepare_v2(db, "select 1 from Userinfo where Userid = ?", -1, &exists, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(db,
                                    "insert into Userinfo(Userid, UserCode, Cardnum, Name, Deptid, Sex, Duty, Birthday, "
                                    "EmployDate, Telephone, Address, IsAtt, Isovertime, Isrest, OtherInfo) "
                                    "values(?,?,?,?,?,?,?,?,?,?,?,1,1,1,?)",
                                    -1, &insert, nullptr)
                     == SQLITE_OK
              && sqlite3_prepare_v2(db, "insert into userpower(userid,clientnumber,powerflag) values(?,?,0)", -1, &right, nullptr)
                     == SQLITE_OK;
    // SQLITE_STATIC means sqlite3 does not copy the text. The strings belong to the current
    // employee, who outlives the step that reads them.
    const auto bindText = [](sqlite3_stmt *st, int i, const std::string &v, bool nullWhenEmpty = false) {
        if (nullWhenEmpty && v.empty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.data(), int(v.size()), SQLITE_STATIC);
    };
    long count = 0;
    // If a statement could not be prepared, the loop runs over an empty list and the transaction
    // is rolled back below.
    for (const LimitEmployee &e : ok ? employees : std::vector<LimitEmployee>{}) {
        bindText(exists, 1, e.id);
        // The look-up sees the rows inserted earlier in this transaction, so a second row with the
        // same id is skipped as well.
        const bool existing = sqlite3_step(exists) == SQLITE_ROW;
        sqlite3_reset(exists);
        if (existing)
            continue;
        // Numbers the parameters in the order of the insert's twelve placeholders; a bind that is
        // added or moved must be matched in the column list.
        int i = 0;
        for (const std::string *v : {&e.id, &e.code, &e.card, &e.name})
            bindText(insert, ++i, *v);
        sqlite3_bind_int(insert, ++i, e.dept);
        bindText(insert, ++i, e.sex);
        bindText(insert, ++i, e.duty);
        bindText(insert, ++i, e.birthday, true);
        bindText(insert, ++i, e.employed, true);
        bindText(insert, ++i, e.telephone);
        bindText(insert, ++i, e.address);
        if (e.hasOther)
            sqlite3_bind_blob(insert, ++i, e.other.data(), int(e.other.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, ++i);
        // A refused employee is left out of the count and the import goes on, whereas a refused
        // right further down clears `ok` and undoes everything.
        const bool inserted = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (!inserted)
            continue;
        ++count;
        for (int number : e.terminals) {
            if (held.count(e.id + ',' + std::to_string(number)))
                continue;
            bindText(right, 1, e.id);
            sqlite3_bind_int(right, 2, number);
            ok = sqlite3_step(right) == SQLITE_DONE && ok;
            sqlite3_reset(right);
        }
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    sqlite3_finalize(right);
    // `stored` keeps its -1 unless the commit itself succeeds.
    if (ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK)
        stored = count;
    else
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return stored;
}

// A value in COPY's text format: the escapes of its backslash, tab and line breaks; \N for null.
void CopyValue(std::string &out, const std::string &value, bool nullWhenEmpty = false)
{
    // A single backslash before N is COPY's mark for null. A real backslash in a value is doubled
    // below, so text that reads \N is not mistaken for it.
    if (nullWhenEmpty && value.empty()) {
        out += "\\N";
        return;
    }
    for (const char c : value)
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
}

// The same import through libpq in batches: the stored ids, departments, terminals and rights read once,
// the employees and then their rights sent with COPY, one transaction.
long ImportLimitPg(const QString &connection, const QString &path)
{
    PGconn *pg = PQconnectdb(PgConninfo(connection).constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        // libpq wants PQfinish even for a connection that failed.
        PQfinish(pg);
        return -1;
    }
    // Runs a statement and compares its status with `want`, since a query reports tuples and a
    // command does not. The rows are handed over before the result is cleared.
    const auto run = [pg](const char *sql, ExecStatusType want, const std::function<void(PGresult *)> &rows = {}) {
        PGresult *res = PQexec(pg, sql);
        const bool ok = PQresultStatus(res) == want;
        if (ok && rows)
            rows(res);
        if (!ok)
            std::fprintf(stderr, "%s: %s", sql, PQerrorMessage(pg));
        PQclear(res);
        return ok;
    };
    const auto copy = [pg](const char *sql, const std::string &data) {
        PGresult *res = PQexec(pg, sql);
        bool ok = PQresultStatus(res) == PGRES_COPY_IN;
        PQclear(res);
        // The data goes out in pieces of 1 MB, so a length always fits the int that libpq takes.
        for (std::size_t from = 0; ok && from < data.size(); from += 1 << 20)
            ok = PQputCopyData(pg, data.data() + from, int(std::min<std::size_t>(1 << 20, data.size() - from))) == 1;
        // An error text in place of null makes the server abandon the COPY instead of keeping the
        // part already sent.
        ok = PQputCopyEnd(pg, ok ? nullptr : "failed") == 1 && ok;
        // All results have to be fetched until null before the connection accepts another command;
        // the outcome of the COPY itself arrives here.
        while ((res = PQgetResult(pg)) != nullptr) {
            ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
            PQclear(res);
        }
        if (!ok)
            std::fprintf(stderr, "%s: %s", sql, PQerrorMessage(pg));
        return ok;
    };
    int customFields = 0;
    std::unordered_map<std::string, int> departments;
    std::unordered_set<int> terminals;
    std::unordered_set<std::string> held, existing;
    // The steps are chained, so the first failure skips the remaining queries and, further down,
    // the COPYs and the commit.
    bool ok = run("begin", PGRES_COMMAND_OK)
              && run("select CustomField from BasePara", PGRES_TUPLES_OK,
                     [&](PGresult *r) {
                         for (int i = 0; i < PQntuples(r); ++i) {
                             const std::string fields = PQgetvalue(r, i, 0);
                             customFields = int(std::count(fields.begin(), fields.end(), ','));
                         }
                     })
              && run("select Deptid, DeptName from Dept order by Deptid", PGRES_TUPLES_OK,
                     [&](PGresult *r) {
                         for (int i = 0; i < PQntuples(r); ++i)
                             departments.emplace(PQgetvalue(r, i, 1), std::atoi(PQgetvalue(r, i, 0)));
                     })
              && run("select clientnumber from fingerclient", PGRES_TUPLES_OK,
                     [&](PGresult *r) {
                         for (int i = 0; i < PQntuples(r); ++i)
                             terminals.insert(std::atoi(PQgetvalue(r, i, 0)));
                     })
              && run("select userid, clientnumber from userpower", PGRES_TUPLES_OK,
                     [&](PGresult *r) {
                         for (int i = 0; i < PQntuples(r); ++i)
                             held.insert(std::string(PQgetvalue(r, i, 0)) + ',' + PQgetvalue(r, i, 1));
                     })
              && run("select Userid from Userinfo", PGRES_TUPLES_OK, [&](PGresult *r) {
                     for (int i = 0; i < PQntuples(r); ++i)
                         existing.insert(PQgetvalue(r, i, 0));
                 });
    long count = 0;
    std::string users, rights;
    static const char hex[] = "0123456789abcdef";
    for (const LimitEmployee &e : CheckedRows(ReadSheetLimit(path), customFields, departments, terminals)) {
        // The insert looks the id up and records it in one step, so an employee already stored and
        // a repeated row of the workbook are both skipped.
        if (!existing.insert(e.id).second)
            continue;
        ++count;
        for (const std::string *v : {&e.id, &e.code, &e.card, &e.name}) {
            CopyValue(users, *v);
            users += '\t';
        }
        users += std::to_string(e.dept) + '\t';
        for (const std::string *v : {&e.sex, &e.duty}) {
            CopyValue(users, *v);
            users += '\t';
        }
        CopyValue(users, e.birthday, true);
        users += '\t';
        CopyValue(users, e.employed, true);
        users += '\t';
        CopyValue(users, e.telephone);
        users += '\t';
        CopyValue(users, e.address);
        // The three ones are IsAtt, Isovertime and Isrest. Tabs separate the values, which must
        // keep the order of the column list in the copy statement.
        users += "\t1\t1\t1\t";
        if (e.hasOther) {
            // Writes two backslashes and an x. COPY turns them into \x, which starts a bytea value
            // in hex: "A,7," is sent as \\x412c372c.
            users += "\\\\x";
            for (const char c : e.other) {
                users += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                users += hex[static_cast<unsigned char>(c) & 0xF];
            }
        } else {
            users += "\\N";
        }
        users += '\n';
        for (int number : e.terminals)
            if (held.insert(e.id + ',' + std::to_string(number)).second) {
                CopyValue(rights, e.id);
                rights += '\t' + std::to_string(number) + "\t0\n";
            }
    }
    // Employees are sent before the rights that name them. When a step fails the commit is not
    // reached, and closing the connection makes the server discard the open transaction.
    ok = ok
         && copy("copy Userinfo(Userid, UserCode, Cardnum, Name, Deptid, Sex, Duty, Birthday, EmployDate, Telephone, "
                 "Address, IsAtt, Isovertime, Isrest, OtherInfo) from stdin",
                 users)
         && copy("copy userpower(userid, clientnumber, powerflag) from stdin", rights) && run("commit", PGRES_COMMAND_OK);
    PQfinish(pg);
    return ok ? count : -1;
}

qint64 FormatScreen(const TGridModel &model, int first)
{
    // The number of characters is returned so that the caller can use it, which keeps the
    // formatting from being work without a result. Near the end of the grid fewer rows are
    // formatted.
    qint64 chars = 0;
    for (int r = first; r < first + ScreenRows && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    return chars;
}

int BenchKind(const QString &connection, const QString &folder, int employees, int runs, bool importOnly)
{
    const DbKind kind = DatabaseKind(connection);
    double load[1] = {0};
    // Printed beside the figures because other work on the machine would distort them.
    getloadavg(load, 1);
    std::printf("%s, %d employees with two templates each, %d runs (load average %.1f)\n",
                kind == DbKind::SQLite ? "SQLite" : "PostgreSQL", employees, runs, load[0]);
    TDM dm;
    // Exec, Count and Fill work through this global pointer, so it is set before any of them runs.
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

    // The pages below get pointers to the operator and the data module, so both are declared
    // before the pages and outlive them.
    BenchOperator op;
    TPageContext context;
    context.dm = &dm;
    context.op = &op;
    qint64 sink = 0;

    // Opening the tab: a new page each run, as the window builds it, shown and its first screen drawn.
    if (!importOnly) {
        const Stats opened = Measure(runs, {}, [&] {
            TPersonnelPage page(context);
            page.resize(1200, 700);
            page.pageShown();
            sink += FormatScreen(page.model(), 0);
            // A page without rows would give a fast but meaningless figure, so the run is reported
            // as failed along with the query that was used.
            if (page.model().rowCount() == 0)
                std::fprintf(stderr, "no rows of %d employees: %s\n", Count("Userinfo"), qPrintable(dm.QryUser.sql()));
            return page.model().rowCount() > 0;
        });
        Line("open the tab (query, presence, first screen)", opened);
    }

    {
        // This page stays open for scrolling, export and both imports; the ribbon handlers fetched
        // from it are used until the end of the block.
        TPersonnelPage page(context);
        page.resize(1200, 700);
        page.pageShown();
        TGridModel &model = page.model();
        if (!importOnly) {
            const Stats onePage = Measure(runs, {}, [&] {
                // When the grid has already been read to its end, the run succeeds without doing
                // anything, so a small staff gives figures near zero.
                if (!model.canFetchMore({}))
                    return true;
                model.fetchMore({});
                // Formats the last rows read: with 500 rows that is from row 470. With fewer than
                // 30 rows it starts at 0.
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
                    // The run counts only if the grid reached every employee.
                    return model.rowCount() == employees;
                });
            Line("scroll the whole grid to its end", toEnd);
        }

        const auto handlers = page.ribbonHandlers();
        // The export writes to this path, and the imports and their limits read the same workbook,
        // so it is set before a handler is called.
        op.file = folder + QStringLiteral("/employees.xlsx");
        const Stats exported = Measure(
            importOnly ? 1 : runs, [&] { QFile::remove(op.file); },
            [&] {
                handlers.value(QStringLiteral("S_ExportUser"))();
                return QFile::exists(op.file) && QFile(op.file).size() > 0;
            });
        if (!importOnly) {
            Line("export to a workbook", exported);
            std::printf("    workbook: %lld bytes\n", static_cast<long long>(QFile(op.file).size()));
        }
        // ExportLimit reads through the sqlite3 C API, so there is no such limit for PostgreSQL.
        if (kind == DbKind::SQLite && !importOnly) {
            const QString limitFile = folder + QStringLiteral("/limit.xlsx");
            const Stats limit = Measure(runs, {}, [&] { return ExportLimit(SqliteFilePath(connection), limitFile); });
            Line("  limit: C API read, libxlsxwriter write", limit);
            std::printf("    workbook: %lld bytes; export %.2fx the limit (median)\n",
                        static_cast<long long>(QFile(limitFile).size()), limit.median > 0 ? exported.median / limit.median : 0.0);
        }

        // Rights go as well as employees, so that the imports have to store both again. The finger
        // templates stay.
        const auto emptyStaff = [&] {
            Exec(QStringLiteral("delete from UserPower"));
            Exec(QStringLiteral("delete from Userinfo"));
        };
        const Stats imported = Measure(runs, emptyStaff, [&] {
            handlers.value(QStringLiteral("S_ImportUser"))();
            // Fill gives each employee exactly one right, so both tables must end with the same
            // number of rows.
            return Count("Userinfo") == employees && Count("UserPower") == employees;
        });
        Line("import the workbook into an empty table", imported);
        // Same start and same checks as the import above, which makes the two figures comparable.
        const Stats importLimit = Measure(runs, emptyStaff, [&] {
            const long stored = kind == DbKind::SQLite ? ImportLimitSqlite(SqliteFilePath(connection), op.file)
                                                       : ImportLimitPg(connection, op.file);
            return stored == employees && Count("Userinfo") == employees && Count("UserPower") == employees;
        });
        Line(kind == DbKind::SQLite ? "  limit: libzip+expat read, C API insert" : "  limit: libzip+expat read, libpq COPY",
             importLimit);
        // The two ratios are the inverse of each other: an import of 2 s against a limit of 1 s
        // prints 2.00x and 0.50. A median of zero prints 0 instead of dividing by it.
        std::printf("    import %.2fx the limit (median), %.2f of its speed\n",
                    importLimit.median > 0 ? imported.median / importLimit.median : 0.0,
                    imported.median > 0 ? importLimit.median / imported.median : 0.0);
        // Nothing is emptied here: the last run of the limit left every employee stored, so each
        // row meets an existing id. An unchanged count shows that none was added twice.
        const Stats overwritten = Measure(runs, {}, [&] {
            handlers.value(QStringLiteral("S_ImportUser"))();
            return Count("Userinfo") == employees;
        });
        Line("import again, every employee overwritten", overwritten);
    }
    // Using the sum gives the formatting a visible result; a space is all it can print.
    if (sink == 42)
        std::printf(" ");
    // Reached after the block of the page has ended, so no page is open on the connection any
    // more.
    dm.closeConnection();
    DM = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is created, which chooses the platform then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool importOnly = argc > 1 && std::strcmp(argv[1], "--import") == 0;
    // Drops the option so that the remaining arguments have the same positions with and without
    // it.
    if (importOnly) {
        --argc;
        ++argv;
    }
    // A count of zero, a negative one or text that is not a number becomes 1; an argument left out
    // gives 10000.
    const int employees = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString server = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    // The page works for the logged-in operator, so one is set up before BenchKind opens any page.
    LoginUser = TLoginUser();
    LoginUser.Name = AdminOperatorName;
    LoginUser.DeptS = QStringLiteral("0,1,2,3,4,5"); // the departments Fill makes
    for (int word : {1, 4, 5, 13})
        LoginUser.Power[word] = 0x7FFFFFFF;
    int rc = BenchKind(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/DB/Stellanox.db"),
                       dir.path(), employees, runs, importOnly);
    // PostgreSQL is measured only after SQLite succeeded, and its result then becomes the exit
    // code. The note is printed only when no connection string was given.
    if (rc == 0 && !server.isEmpty())
        rc = BenchKind(server, dir.path(), employees, runs, importOnly);
    else if (server.isEmpty())
        std::printf("(no PostgreSQL connection string given: PostgreSQL not measured)\n");
    return rc;
}
