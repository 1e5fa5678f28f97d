/*
 * Reads what an attendance run needs from the database and writes its results back, through Qt's
 * SQL classes or, on SQLite, straight through the library on Qt's own connection. The loaders
 * share one query wrapper that runs a statement, steps through its rows and gives out typed values
 * by column name or position. Settings, reference lists and employees come first; shifts,
 * check-ins and leaves are then fetched in bulk and handed to their owners by trimmed id. Results
 * are written inside transactions, many rows to an insert, and saved rows can be read back into
 * the same row types. Values are bound by position, so their order must follow the placeholders.
 */
#include "attendance/store.h"

#include "attendance/rowfields.h"

#include "core/db/dbvalues.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/db/upgrade.h"
#include "core/language.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <sqlite3.h>
#include <utility>
#include <unordered_map>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A prepared statement with its values bound in order.
bool Exec(QSqlQuery &q, const QString &sql, const QVariantList &values = {})
{
    // A statement that cannot be prepared is given up before binding; the reason is then in the
    // query's lastError().
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// The connection of Qt's SQLite driver, null for any other database.
sqlite3 *SqliteConnection(const QSqlDatabase &db)
{
    // The driver wraps its connection as a variant holding a sqlite3 pointer. The type name is
    // compared before the cast, because another driver's handle would otherwise be read as the
    // wrong kind of pointer. The variant's data is the address of that pointer, hence the extra
    // dereference.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A forward-only query that finds each column's position once per statement, not once per value. On
// SQLite it runs through the library itself on Qt's connection (the same transaction), without Qt's row
// cache: the run reads every check-in of a month through here.
class TSql
{
public:
    // Which path the object takes is settled here for its whole life: with a connection in Lite, Q
    // is created but runs no statement.
    explicit TSql(QSqlDatabase db) : Q(db), Lite(SqliteConnection(db)) { Q.setForwardOnly(true); }
    // Finalizing a null statement does nothing, so an object that ran no statement needs no test
    // here.
    ~TSql() { sqlite3_finalize(Stmt); }
    // Stmt has one owner that finalizes it; a copy would finalize the same statement twice.
    TSql(const TSql &) = delete;
    TSql &operator=(const TSql &) = delete;

    bool Run(const QString &sql, const QVariantList &values)
    {
        // Column positions belong to the previous statement and would point at the wrong columns
        // of the next one.
        Index.clear();
        if (Lite)
            return RunLite(sql, values);
        const bool ok = Exec(Q, sql, values);
        Record = Q.record();
        Stored.emplace(Q);
        return ok;
    }
    // Moves to the next row, the first call to the first row. After false a SQLite statement has
    // been reset, and stepping it again would run it anew from its start, so a caller stops at the
    // first false.
    bool next()
    {
        if (!Lite)
            return Q.next();
        if (!Stmt)
            return false;
        // The statement's first step was taken when it ran: a statement without rows has run already.
        const int rc = FirstStep ? std::exchange(FirstStep, 0) : sqlite3_step(Stmt);
        if (rc == SQLITE_ROW)
            return true;
        // An error ends the rows just as the last row does; the two differ only in the text left
        // for lastError().
        if (rc != SQLITE_DONE)
            Error = QString::fromUtf8(sqlite3_errmsg(Lite));
        // A finished statement holds no lock on its tables.
        sqlite3_reset(Stmt);
        return false;
    }
    QVariant value(int index) const
    {
        if (!Lite)
            return Stored ? Stored->value(index) : Q.value(index);
        if (!Stmt || index < 0 || index >= sqlite3_column_count(Stmt))
            return {};
        // The kind is that of the value stored in this row, not the column's declared type: SQLite
        // may hold an integer in one row and a text in the next, so the kind is asked for each
        // value.
        switch (sqlite3_column_type(Stmt, index)) {
        case SQLITE_INTEGER: return qint64(sqlite3_column_int64(Stmt, index));
        case SQLITE_FLOAT: return sqlite3_column_double(Stmt, index);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(Stmt, index)), sqlite3_column_bytes(Stmt, index));
        case SQLITE_NULL: return {};
        default:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(Stmt, index)),
                                     sqlite3_column_bytes(Stmt, index));
        }
    }
    QVariant value(const char *column)
    {
        const int index = Position(column);
        return index >= 0 ? value(index) : QVariant();
    }
    // The integer of a column that SQLite holds as one; nothing otherwise.
    std::optional<qint64> integer(int index) const
    {
        // A number stored as text yields nothing here, so the caller goes the way through value()
        // and its conversion.
        if (!Lite || !Stmt || index < 0 || sqlite3_column_type(Stmt, index) != SQLITE_INTEGER)
            return std::nullopt;
        return qint64(sqlite3_column_int64(Stmt, index));
    }
    // The text of a column as SQLite holds it (UTF-8, valid until the next row), without making a
    // QString of it; nothing when the column holds no text or the database is another one.
    std::optional<QUtf8StringView> utf8(int index) const
    {
        if (!Lite || !Stmt || index < 0 || sqlite3_column_type(Stmt, index) != SQLITE_TEXT)
            return std::nullopt;
        // The text is fetched before its length: fetching may convert it to UTF-8, and the byte
        // count has to be that of the converted text.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(Stmt, index));
        return QUtf8StringView(text, sqlite3_column_bytes(Stmt, index));
    }
    // The position of a column in the current statement's rows, -1 when it has none of that name: a
    // loop over many rows finds its columns once.
    int Position(const char *column)
    {
        // The map compares the addresses of the names, not their letters. That is quick, but a
        // name must stay at its address unchanged while the statement is in use, as literals do.
        // The same name at two addresses merely gets two entries. A position of -1 is remembered
        // too.
        auto it = Index.find(column);
        if (it == Index.end())
            it = Index.emplace(column, ColumnIndex(column)).first;
        return it->second;
    }
    QString lastError() const { return Lite ? Error : Q.lastError().text(); }

private:
    // Prepares the statement, binds the values and takes the first step. Any earlier statement is
    // finalized first, so one object can run many statements in turn, and the rows of the earlier
    // one are gone from then on.
    bool RunLite(const QString &sql, const QVariantList &values)
    {
        sqlite3_finalize(Stmt);
        Stmt = nullptr;
        FirstStep = 0;
        Error.clear();
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(Lite, text.constData(), int(text.size()), &Stmt, nullptr) != SQLITE_OK) {
            Error = QString::fromUtf8(sqlite3_errmsg(Lite));
            sqlite3_finalize(Stmt);
            Stmt = nullptr;
            return false;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            int rc;
            // Null is tested before the type, since a variant can be null and still carry a type:
            // a null text is bound as NULL, not as an empty text.
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType: rc = sqlite3_bind_null(Stmt, i + 1); break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool: rc = sqlite3_bind_int64(Stmt, i + 1, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(Stmt, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // SQLITE_TRANSIENT makes the library take its own copy; the bytes are gone at the
                // end of this case, before the statement is stepped.
                rc = sqlite3_bind_blob(Stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Types not named above, strings among them, are bound as the text DbText makes of
            // them.
            default: {
                const QByteArray bytes = DbText(v).toUtf8();
                rc = sqlite3_bind_text(Stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK) {
                Error = QString::fromUtf8(sqlite3_errmsg(Lite));
                return false;
            }
        }
        // The step is taken here and not in next(), so an insert, update or delete takes effect
        // even though nobody asks for its rows. A select stands on its first row afterwards, and
        // next() hands that row over before stepping further.
        FirstStep = sqlite3_step(Stmt);
        // FirstStep keeps SQLITE_DONE after this reset, so a next() that follows reports no row
        // instead of running the statement a second time.
        if (FirstStep == SQLITE_DONE)
            sqlite3_reset(Stmt);
        // The failing code stays in FirstStep too: a loader that goes on to next() without looking
        // at the result gets false and reads no row.
        if (FirstStep != SQLITE_ROW && FirstStep != SQLITE_DONE) {
            Error = QString::fromUtf8(sqlite3_errmsg(Lite));
            sqlite3_reset(Stmt);
            return false;
        }
        return true;
    }
    // Both branches ignore the case of the names, so "userid" and "Userid" find the same column.
    // Where a join gives two columns one name, the first is taken.
    int ColumnIndex(const char *column) const
    {
        if (!Lite)
            return Record.indexOf(QLatin1String(column));
        for (int i = 0; Stmt && i < sqlite3_column_count(Stmt); ++i)
            if (sqlite3_stricmp(sqlite3_column_name(Stmt, i), column) == 0)
                return i;
        return -1;
    }

    QSqlQuery Q;
    // Borrowed from Qt's driver: it is not closed here, and the connection has to stay open as
    // long as this object lives.
    sqlite3 *Lite = nullptr;
    // Owned by this object, and null before the first statement or after one that could not be
    // prepared.
    sqlite3_stmt *Stmt = nullptr;
    int FirstStep = 0; // the result of the step taken when the statement ran, until next() hands it over
    QString Error;
    QSqlRecord Record;
    std::optional<TStoredColumns> Stored;
    std::unordered_map<const char *, int> Index;
};

bool Exec(TSql &q, const QString &sql, const QVariantList &values = {})
{
    return q.Run(sql, values);
}

// Texts and integers that SQLite hands over as such are taken without a variant in between: the run
// reads a dozen of them for every check-in.
QString Text(const TSql &q, int column)
{
    if (const auto raw = q.utf8(column))
        return raw->toString();
    // An id column may hold integers or texts; the integer 12 and the text "12" both come out as
    // "12".
    if (const auto n = q.integer(column))
        return QString::number(*n);
    return DbText(q.value(column));
}

QString Text(TSql &q, const char *column)
{
    return Text(q, q.Position(column));
}

int Int(const TSql &q, int column)
{
    // Null becomes 0 on the way through the variant, and so does a text that is no number.
    if (const auto n = q.integer(column))
        return int(*n);
    return q.value(column).toInt();
}

int Int(TSql &q, const char *column)
{
    return Int(q, q.Position(column));
}

bool Bool(const TSql &q, int column)
{
    // Any number but 0 counts as true; a null flag reads as false.
    return Int(q, column) != 0;
}

bool Bool(TSql &q, const char *column)
{
    return Bool(q, q.Position(column));
}

double Float(TSql &q, const char *column)
{
    return q.value(column).toDouble();
}

// A text column read as `likely` when it holds the same text, sharing it instead of making a copy:
// every check-in repeats its employee's name and department.
QString SharedText(const TSql &q, int column, const QString &likely)
{
    if (const auto raw = q.utf8(column)) {
        // The comparison works on the library's bytes, so a match costs no allocation: the copy of
        // `likely` shares its letters. An empty text is left to Text().
        if (!raw->isEmpty() && QAnyStringView::equal(likely, *raw))
            return likely;
        return Text(q, column);
    }
    // A server hands its values over as variants: the text is made, and let go again when it is the same.
    QString text = Text(q, column);
    return !text.isEmpty() && text == likely ? likely : text;
}

// The same for a column of a few distinct texts (the state names), each kept in `seen` once.
QString SharedText(const TSql &q, int column, std::vector<QString> &seen)
{
    // The texts kept are compared with the raw bytes one after the other, which is quick for a
    // handful of them. A new text falls through and is made below.
    if (const auto raw = q.utf8(column); raw && !raw->isEmpty())
        for (const QString &text : seen)
            if (QAnyStringView::equal(text, *raw))
                return text;
    QString text = Text(q, column);
    // The loop above has nothing to compare when the row gave no raw text, as on a server, so the
    // finished text is looked up here.
    if (!q.utf8(column) && !text.isEmpty())
        for (const QString &known : seen)
            if (known == text)
                return known;
    // The limit keeps the walk through `seen` short if the column turns out to hold many different
    // texts; beyond it texts are still returned, just not shared.
    if (seen.size() < 64)
        seen.push_back(text);
    return text;
}

// The employees of a run by their id as UTF-8, found from the library's own text of a row without a
// QString per row.
class TEmployeeIndex
{
public:
    // For an id that occurs twice the first position is kept, so the rows of that id go to the
    // first of the two employees.
    void Add(const QString &userid, size_t position) { Ids.emplace(userid.toStdString(), position); }
    // The position of the employee a column names (its text trimmed, as the ids are), or -1.
    long Find(const TSql &q, int column) const
    {
        if (const auto raw = q.utf8(column)) {
            std::string_view id(raw->data(), size_t(raw->size()));
            // The space and the control characters from tab to carriage return, the ASCII part of
            // what QString::trimmed() removes. The text " 12 " is looked up as "12" without a
            // copy.
            const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
            while (!id.empty() && space(id.front()))
                id.remove_prefix(1);
            while (!id.empty() && space(id.back()))
                id.remove_suffix(1);
            // Only ASCII spaces are trimmed here: an id that begins or ends outside ASCII goes the long way.
            if (id.empty() || (uchar(id.front()) < 0x80 && uchar(id.back()) < 0x80))
                return Position(id);
        }
        // The long way for other databases, for ids stored as integers and for ids with a letter
        // beyond ASCII at either end, where trimmed() may find a Unicode space to remove.
        return Position(Text(q, column).trimmed().toStdString());
    }

private:
    // The view is looked up as it is, without a std::string made for the search.
    long Position(std::string_view id) const
    {
        const auto it = Ids.find(id);
        return it == Ids.end() ? -1 : long(it->second);
    }
    // With is_transparent here and std::equal_to<> as the comparison, the map accepts a
    // string_view as its key. That works because the standard gives a string and a view of the
    // same letters the same hash.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> Ids;
};

QString DayStart(int day)
{
    return DayText(day) + QStringLiteral(" 00:00:00");
}

// The employees of a selection as an SQL condition on Userinfo: a bound id, or a list of integers.
QString SelectionCondition(const TEmployeeSelection &selection, QVariantList &values)
{
    // The first kind of selection that is filled decides, in the order everyone, one id, stored
    // ids, departments. Each text begins with the column's name and is a single condition, because
    // the employee query puts "u." in front of it.
    if (selection.everyone)
        return QStringLiteral("Userid is not null");
    if (!selection.userid.isEmpty()) {
        values << selection.userid;
        return QStringLiteral("Userid = ?");
    }
    if (!selection.storedIds.isEmpty()) {
        // One value goes in for each placeholder: three ids give "Userid in (?,?,?)" and three
        // values. Callers that bind further values have to keep these in the place where the
        // condition stands.
        for (const QString &id : selection.storedIds)
            values << id;
        return QStringLiteral("Userid in (%1)").arg(QStringList(selection.storedIds.size(), QStringLiteral("?")).join(','));
    }
    // The departments are written into the statement itself, so `values` stays as it was.
    return QStringLiteral("Deptid in (%1)").arg(SqlIdList(selection.deptIds));
}

} // namespace

// Fills the sixteen states from the table and creates the rows that do not exist yet, so a later
// call finds them. The query object is used for reading and writing in turn, each statement ending
// the one before.
void LoadStatusTable(QSqlDatabase db, std::array<TStatusText, 16> &states)
{
    TSql q(db);
    for (int id = 0; id < 16; ++id) {
        Exec(q, QStringLiteral("select StatusChar, StatusText from Status where Statusid = ?"), {id});
        if (!q.next()) {
            // The two states every terminal knows are named in the program's language when created.
            const QString text =
                id == 0   ? TranslateText(QStringLiteral("Resource"), QStringLiteral("StatusIn"), QStringLiteral("In"))
                : id == 1 ? TranslateText(QStringLiteral("Resource"), QStringLiteral("StatusOut"), QStringLiteral("Out"))
                          : QString::number(id);
            Exec(q, QStringLiteral("insert into Status (Statusid, StatusChar, StatusText) values (?, ?, ?)"),
                 {id, QString::number(id), text});
            // Read again after the insert, so that the state is taken from the table by the same
            // line below whether the row is old or new.
            Exec(q, QStringLiteral("select StatusChar, StatusText from Status where Statusid = ?"), {id});
            q.next();
        }
        states[size_t(id)] = {QString::number(id), Text(q, "StatusChar"), Text(q, "StatusText")};
    }
}

// Fills rules[index] from the row named `key`, adding the row or its symbol first where needed.
// The index is not tested here and must lie within the array; LoadAttendanceParameters calls it
// for 0 to StatItemCount - 1.
void LoadStatItem(QSqlDatabase db, int index, const QString &key, std::array<TRULE, StatItemCount> &rules)
{
    TSql q(db);
    const QString select =
        QStringLiteral("select Units, MinUnit, SRControl, Isaddup, Istimes, Showas from Statitems where Itemname = ?");
    Exec(q, select, {key});
    // An item without a symbol leaves its day cells and its place in the legend blank: a new row, or
    // one whose symbol was never set (null, as older versions created the rows), gets the language's
    // default. A symbol the operator set stays, an empty one he chose included.
    const QString symbol = SymbolText(SymbolBytes(DefaultItemSymbol(index)));
    if (!q.next()) {
        Exec(q, QStringLiteral("insert into Statitems (Itemname, Showas) values (?, ?)"), {key, symbol});
        // The insert gave just the name and the symbol; the select brings in what the table's
        // defaults put into the other columns.
        Exec(q, select, {key});
        q.next();
    } else if (q.value("Showas").isNull()) {
        Exec(q, QStringLiteral("update Statitems set Showas = ? where Itemname = ?"), {symbol, key});
        Exec(q, select, {key});
        q.next();
    }
    TRULE &rule = rules[size_t(index)];
    // SaveStatItem finds the row again by this name, so a rule has to be loaded before it can be
    // saved.
    rule.Name = key;
    rule.Dname = Int(q, "Units");
    // The minimum unit is kept to two decimals, as the page shows it.
    rule.Dcount = QString::number(Float(q, "MinUnit"), 'f', 2).toDouble();
    rule.Scontrol = Int(q, "SRControl");
    rule.AddAll = Bool(q, "Isaddup");
    rule.Times = Bool(q, "Istimes");
    rule.Showas = SymbolBytes(Text(q, "Showas"));
}

// Fills `par` from the first row of BasePara, which is created when the table is empty, and then
// loads the rule of each item. A call can therefore write to the database as well as read it.
void LoadAttendanceParameters(QSqlDatabase db, TBasePar &par, std::array<TRULE, StatItemCount> &rules)
{
    TSql q(db);
    Exec(q, QStringLiteral("select * from BasePara"));
    if (!q.next()) {
        // The level bounds are given here too: a table made by an older creation script has 0 as their default.
        Exec(q, QStringLiteral("insert into BasePara (Company, gw_leave1, gr_leave2, gh_leave3) values (?, 24, 24, 24)"),
             {TranslateText("Resource", "Company", "总公司")});
        Exec(q, QStringLiteral("select * from BasePara"));
        q.next();
    }
    par.Cpname = Text(q, "Company");
    par.TwoDay = Int(q, "Twoday");
    par.NoIn = Bool(q, "Noclockin");
    par.NoOut = Bool(q, "Noclockout");
    par.AutoAdd = Bool(q, "Isovertime");
    par.LateTime = Int(q, "Latetime");
    par.EarlyTime = Int(q, "Leavetime");
    par.AddTime = Int(q, "Overtime");
    par.DayLong = Int(q, "Workdaylong");
    par.WOvertime = Float(q, "WOvertime");
    par.HOvertime = Float(q, "HOvertime");
    par.FOvertime = Float(q, "FOvertime");
    par.AutoAddIn = Bool(q, "IsovertimeIn");
    par.AddTimeIn = Int(q, "OvertimeIn");
    par.DeductIn = Bool(q, "DeductIn");
    par.DeductOut = Bool(q, "DeductOut");
    par.MinWorkLong = Int(q, "MinWorkLong");
    par.MaxWorkLong = Int(q, "MaxWorkLong");
    par.CustomField = Text(q, "CustomField");
    par.RestDays = Int(q, "RestDays");
    par.gw_leave1 = Float(q, "gw_leave1");
    par.gw_leave2 = Float(q, "gw_leave2");
    par.gw_leave3 = Float(q, "gw_leave3");
    par.gr_leave1 = Float(q, "gr_leave1");
    par.gr_leave2 = Float(q, "gr_leave2");
    par.gr_leave3 = Float(q, "gr_leave3");
    par.gh_leave1 = Float(q, "gh_leave1");
    par.gh_leave2 = Float(q, "gh_leave2");
    par.gh_leave3 = Float(q, "gh_leave3");
    // Each item is read through a query object of its own, in the order of StatItemKeys; the same
    // index picks the key, the default symbol and the place in `rules`.
    for (int i = 0; i < StatItemCount; ++i)
        LoadStatItem(db, i, QString::fromLatin1(StatItemKeys[size_t(i)]), rules);
}

bool SaveStatItem(QSqlDatabase db, int index, TStatItemEditors &editors, std::array<TRULE, StatItemCount> &rules)
{
    if (index < 0 || index >= StatItemCount)
        return false;
    TRULE &rule = rules[size_t(index)];
    // The editors' values go into the rule first, and the update below is made from the rule. When
    // they are not accepted, the table is left untouched.
    if (!TakeStatItemEditors(editors, rule))
        return false;
    TSql q(db);
    return Exec(q,
                QStringLiteral("update Statitems set Units = ?, MinUnit = ?, SRControl = ?, Isaddup = ?, Istimes = ?, Showas = ? "
                               "where Itemname = ?"),
                {rule.Dname, double(rule.Dcount), rule.Scontrol, int(rule.AddAll), int(rule.Times), rule.Symbol(), rule.Name});
}

TEmployeeSelection TEmployeeSelection::FromDeptText(const QString &ids)
{
    TEmployeeSelection selection;
    selection.deptIds = ParseIdList(ids);
    return selection;
}

// Selects exactly these employees, for a run that reads its inputs a batch at a time. An empty
// list selects no ids, and SelectionCondition then goes on to the departments.
TEmployeeSelection TEmployeeSelection::Of(const std::vector<TEmployee> &employees)
{
    TEmployeeSelection selection;
    // The id is taken as the table holds it, spaces included: the database compares whole texts,
    // and a trimmed id would not find a row stored as "12 ". The trimmed one serves when no stored
    // form is known.
    for (const TEmployee &e : employees)
        selection.storedIds << (e.StoredId.isEmpty() ? e.Userid : e.StoredId);
    return selection;
}

namespace {

// Reads a slot from the current row of the time table, the shift view or the employees' automatic
// slots. A query whose rows are read here has to deliver these columns under these names.
TTimeSlot ReadTimeSlot(TSql &q)
{
    TTimeSlot s;
    s.Timeid = Int(q, "Timeid");
    s.Timename = Text(q, "Timename");
    s.Intime = Text(q, "Intime");
    s.Outtime = Text(q, "Outtime");
    s.BIntime = Text(q, "BIntime");
    s.EIntime = Text(q, "EIntime");
    s.BOuttime = Text(q, "BOuttime");
    s.EOuttime = Text(q, "EOuttime");
    s.Latetime = Int(q, "Latetime");
    s.Leavetime = Int(q, "Leavetime");
    s.WorkDays = Float(q, "Workdays");
    s.Longtime = Int(q, "Longtime");
    s.MustIn = Bool(q, "MustIn");
    s.MustOut = Bool(q, "MustOut");
    s.IsFreeTime = Bool(q, "IsFreeTime");
    s.IsOverTime = Bool(q, "IsOverTime");
    // This comes last, when the slot's fields have been filled from the row.
    PrepareSlotClock(s);
    return s;
}

TUnitRule ReadUnitRule(TSql &q)
{
    // The values are set by position: their order has to be that of the members of TUnitRule.
    return {Int(q, "Units"), Int(q, "SRControl"), Float(q, "MinUnit")};
}

} // namespace

// Reads the lists that do not depend on the employee, once for a run. One query object serves them
// one after the other, so each loop has to be finished before the next statement runs.
TReferenceData LoadReferenceData(QSqlDatabase db)
{
    TReferenceData ref;
    TSql q(db);
    Exec(q, QStringLiteral("select * from TimeTable order by Timeid"));
    while (q.next())
        ref.TimeSlots.push_back(ReadTimeSlot(q));
    Exec(q, QStringLiteral("select * from V_Class order by Schid, BeginDay, Timeid"));
    while (q.next()) {
        TShiftSlot row;
        row.Schid = Int(q, "Schid");
        row.Schname = Text(q, "Schname");
        row.Cycles = Int(q, "Cycles");
        row.Units = Int(q, "Units");
        row.BeginDay = Int(q, "BeginDay");
        row.Slot = ReadTimeSlot(q);
        // Rows are appended as they come, so a shift's slots stay in the order of the query: by
        // BeginDay, then by Timeid.
        ref.ShiftSlots[row.Schid].push_back(row);
    }
    Exec(q, QStringLiteral("select BDate, Days from Holiday"));
    while (q.next()) {
        const int day = DayOfText(Text(q, "BDate"));
        // A negative number stands for a text that gives no day; such a holiday is passed over.
        if (day >= 0)
            ref.Holidays.Holidays.push_back({day, Int(q, "Days")});
    }
    Exec(q, QStringLiteral("select * from LeaveClass order by Classid"));
    while (q.next()) {
        TLeaveClass c;
        c.Classid = Int(q, "Classid");
        c.Classname = Text(q, "Classname");
        c.Showas = SymbolBytes(Text(q, "Showas"));
        c.IsLeave = Bool(q, "IsLeave");
        c.IsTimes = Bool(q, "IsTimes");
        c.Unit = ReadUnitRule(q);
        ref.LeaveClasses.push_back(c);
    }
    Exec(q, QStringLiteral("select * from WorkCode order by Workid"));
    while (q.next()) {
        TWorkCode w;
        w.Workid = Int(q, "Workid");
        w.WorkName = Text(q, "WorkName");
        w.IsTimes = Bool(q, "IsTimes");
        w.Unit = ReadUnitRule(q);
        ref.WorkCodes.push_back(w);
    }
    return ref;
}

std::vector<TEmployee> LoadEmployees(QSqlDatabase db, DbKind kind, const TEmployeeSelection &selection)
{
    // The employee query has no dates in it, so the zeros given as the period have no effect on
    // it.
    const TInputQuery query = RunInputQueries(kind, selection, 0, 0)[InputEmployees];
    TSql q(db);
    Exec(q, query.sql, query.values);
    std::vector<TEmployee> employees;
    while (q.next()) {
        TEmployee e;
        // Both forms of the id are kept: the stored one for conditions in later queries, the
        // trimmed one for matching rows to their employee.
        e.StoredId = Text(q, "Userid");
        e.SetId(e.StoredId.trimmed());
        e.UserCode = Text(q, "UserCode");
        e.Name = Text(q, "Name");
        e.Deptname = Text(q, "DeptName");
        e.Isatt = Bool(q, "IsAtt");
        e.Isrest = Bool(q, "Isrest");
        e.Isovertime = Bool(q, "Isovertime");
        e.ClassFlag = Int(q, "ClassFlag");
        employees.push_back(e);
    }
    return employees;
}

// The window of check-ins is wider than the period: it opens at 14:00 on the day before. A period
// from 10 to 12 May reads from 9 May 14:00 to 13 May 12:00, both ends included.
QString RecordWindowStart(int firstDay)
{
    return DayText(firstDay - 1) + QStringLiteral(" 14:00:00");
}

// The window closes at noon of the day after. For a single day it spans 46 hours: 10 before the
// day, 24 of it and 12 after.
QString RecordWindowEnd(int lastDay)
{
    return DayText(lastDay + 1) + QStringLiteral(" 12:00:00");
}

// Builds the statements and their values without touching the database; the caller picks one by
// its Input... index. The selection is repeated in each statement as a condition or a subselect,
// so its values are repeated in each value list.
std::vector<TInputQuery> RunInputQueries(DbKind kind, const TEmployeeSelection &selection, int firstDay, int lastDay)
{
    QVariantList selectionValues;
    const QString condition = SelectionCondition(selection, selectionValues);
    const QString selected = QStringLiteral("(select Userid from Userinfo where %1)").arg(condition);
    std::vector<TInputQuery> queries(InputQueryCount);
    // An id that is not a number sorts aside instead of failing the whole statement.
    queries[InputEmployees] = {
        QStringLiteral("select u.Userid, u.UserCode, u.Name, u.IsAtt, u.Isrest, u.Isovertime, u.ClassFlag, d.DeptName "
                       "from Userinfo u left join Dept d on u.Deptid = d.Deptid where u.%1 order by %2, u.Userid")
            .arg(condition, NumericIdOrder(kind, QStringLiteral("u.Userid"))),
        selectionValues};
    // An assignment counts when it overlaps the period: it begins by the last day and ends on the
    // first day or later. One from 25 April to 3 May therefore belongs to a run over May. The
    // dates come before the selection's values, as their placeholders do in the text.
    queries[InputAssignments] = {QStringLiteral("select userid, Schid, BeginDate, EndDate from Usershift "
                                                "where BeginDate <= ? and EndDate >= ? and userid in %1")
                                     .arg(selected),
                                 QVariantList{DayText(lastDay), DayText(firstDay)} + selectionValues};
    // Unlike an assignment, a temporary shift belongs to one day, so that day is simply tested
    // against both ends of the period.
    queries[InputTempShifts] = {QStringLiteral("select Userid, Timeid, Workdate from UserTempshift "
                                               "where Workdate >= ? and Workdate <= ? and Userid in %1 order by Workdate")
                                    .arg(selected),
                                QVariantList{DayText(firstDay), DayText(lastDay)} + selectionValues};
    queries[InputAutoSlots] = {
        QStringLiteral("select a.userid, t.* from UserAutoClass a inner join TimeTable t on a.Timeid = t.Timeid "
                       "where a.userid in %1 order by a.Lsh")
            .arg(selected),
        selectionValues};
    // Each employee's check-ins in time order. SQLite follows the order to its index: ordered by time
    // alone it walks everyone's check-ins of the window for a few employees, ordered by employee first
    // it finds theirs through the (employee, time) key. PostgreSQL picks its own way by its statistics;
    // on tables not yet analysed the order by employee kept it busy for minutes where time took seconds.
    const QString recordOrder = kind == DbKind::SQLite ? QStringLiteral("Userid, CheckTime, Logid") : QStringLiteral("CheckTime");
    // Rows whose deviceflag is 1 are left out. The test for null is needed besides, because in SQL
    // null <> 1 is not true and rows without a flag would be lost.
    queries[InputRecords] = {
        QStringLiteral("select Logid, Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag, Checked, Name, DeptName, "
                       "StatusText from V_Record where CheckTime >= ? and CheckTime <= ? "
                       "and (deviceflag is null or deviceflag <> 1) and Userid in %1 order by %2")
            .arg(selected, recordOrder),
        QVariantList{RecordWindowStart(firstDay), RecordWindowEnd(lastDay)} + selectionValues};
    // The bounds are midnight of the first day and midnight after the last, both excluded. A leave
    // that ends exactly when the period begins, or begins exactly when it ends, has no time in
    // common with it and is not read.
    queries[InputLeaves] = {QStringLiteral("select userid, BeginTime, EndTime, LeaveClassid, Whys from UserLeave "
                                           "where BeginTime < ? and EndTime > ? and userid in %1 order by BeginTime")
                                .arg(selected),
                            QVariantList{DayStart(lastDay + 1), DayStart(firstDay)} + selectionValues};
    return queries;
}

// Returns one entry for each employee, data[i] belonging to employees[i]; the run relies on this
// when it takes an entry by its index. The selection should cover the same employees: rows of
// others are skipped, and an employee without rows keeps empty lists.
std::vector<TEmployeeData> LoadEmployeeData(QSqlDatabase db, DbKind kind, const std::vector<TEmployee> &employees,
                                            const TEmployeeSelection &selection, int firstDay, int lastDay)
{
    std::vector<TEmployeeData> data(employees.size());
    TEmployeeIndex byId;
    for (size_t i = 0; i < employees.size(); ++i) {
        data[i].Employee = employees[i];
        byId.Add(employees[i].Userid, i);
    }
    const std::vector<TInputQuery> queries = RunInputQueries(kind, selection, firstDay, lastDay);
    TSql q(db);
    const auto run = [&](int which) { return Exec(q, queries[size_t(which)].sql, queries[size_t(which)].values); };
    // Finds the entry the current row belongs to, or null. The pointers stay valid because `data`
    // has its full size from the start and is not resized.
    const auto owner = [&](int column) -> TEmployeeData * {
        const long position = byId.Find(q, column);
        return position < 0 ? nullptr : &data[size_t(position)];
    };

    run(InputAssignments);
    // The position is looked up after the statement ran, since running it clears the positions of
    // the one before.
    for (const int id = q.Position("userid"); q.next();)
        if (TEmployeeData *d = owner(id))
            d->Assignments.push_back({Int(q, "Schid"), DayOfText(Text(q, "BeginDate")), DayOfText(Text(q, "EndDate"))});

    run(InputTempShifts);
    for (const int id = q.Position("Userid"); q.next();)
        if (TEmployeeData *d = owner(id))
            d->TempShifts.push_back({Int(q, "Timeid"), DayOfText(Text(q, "Workdate"))});

    run(InputAutoSlots);
    for (const int id = q.Position("userid"); q.next();)
        if (TEmployeeData *d = owner(id))
            d->AutoSlots.push_back(ReadTimeSlot(q));

    // A month's check-ins: every column is found once, not for each value.
    run(InputRecords);
    const int id = q.Position("Userid"), logid = q.Position("Logid"), time = q.Position("CheckTime"),
              type = q.Position("CheckType"), sensor = q.Position("Sensorid"), work = q.Position("WorkType"),
              flag = q.Position("AttFlag"), checked = q.Position("Checked"), name = q.Position("Name"),
              dept = q.Position("DeptName"), state = q.Position("StatusText");
    // The state texts met so far, shared by the check-ins of all employees in this call.
    std::vector<QString> states;
    while (q.next()) {
        TEmployeeData *d = owner(id);
        if (!d)
            continue;
        TCheckRecord r;
        r.Logid = Text(q, logid);
        // Taken from the employee and not from the row: the id is already trimmed, and the copy
        // shares its letters.
        r.Userid = d->Employee.Userid;
        r.CheckTimeText = Text(q, time);
        r.Checktime = DateTimeOfText(r.CheckTimeText);
        r.Checktype = Int(q, type);
        r.Sensorid = Int(q, sensor);
        r.Worktype = Int(q, work);
        r.AttFlag = Int(q, flag);
        r.Checked = Bool(q, checked);
        // The row's name is normally the employee's own, so comparing with it first saves a text
        // for each check-in. Where they differ, the row's text is kept.
        r.Name = SharedText(q, name, d->Employee.Name);
        r.Deptname = SharedText(q, dept, d->Employee.Deptname);
        r.StatusText = SharedText(q, state, states);
        d->Records.push_back(std::move(r));
    }

    run(InputLeaves);
    for (const int leaveId = q.Position("userid"); q.next();)
        if (TEmployeeData *d = owner(leaveId))
            d->Leaves.push_back(
                {d->Employee.Userid, Text(q, "BeginTime"), Text(q, "EndTime"), Int(q, "LeaveClassid"), Text(q, "Whys")});
    return data;
}

// Makes sure the summary table is there and empties it. A run calls this before its calculation
// and ends as failed when it returns false.
bool PrepareMemStatTable(QSqlDatabase db)
{
    if (!EnsureMemStatTable())
        return false;
    TSql q(db);
    return Exec(q, QStringLiteral("delete from MemStat"));
}

// The limit counts values, not rows: the 17 columns of MemStat give 256 / 17 = 15 rows, or 255
// values, to a statement. A table with more than 256 columns still gets one row. The caller's
// number is raised to at least 1 first, because std::clamp needs an upper bound that is not below
// its lower one.
TBatchInsert::TBatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns, int rowsPerStatement)
    : Db(db), Table(table), Columns(columns), PerStatement(std::max(1, rowsPerStatement)), Full(db)
{
    // SQLite looks each bound value's name up among all of a statement's values: keep its statements
    // to a few hundred values.
    if (db.driverName() == QLatin1String("QSQLITE"))
        PerStatement = std::clamp(256 / std::max<int>(1, int(columns.size())), 1, PerStatement);
}

// Two columns and three rows give "insert into T (a,b) values (?,?),(?,?),(?,?)". The table and
// column names go in as they are, only the values are bound.
QString TBatchInsert::Statement(int rows) const
{
    const QString one =
        QStringLiteral("(") + QStringList(Columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("insert into %1 (%2) values %3")
        .arg(Table, Columns.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

// The row's values are appended to one flat list, so a row must have exactly as many values as
// there are columns, or those after it would shift. The database is reached when enough rows are
// waiting: false can therefore concern earlier rows, and a caller has to call Flush() after its
// last row.
bool TBatchInsert::Add(const QVariantList &row)
{
    Pending.append(row);
    ++Rows;
    return Rows < PerStatement || Flush();
}

bool TBatchInsert::Flush()
{
    if (Rows == 0)
        return true;
    bool ok;
    // Full statements share one prepared query, the remainder at the end gets its own. With 15
    // rows to a statement, 40 rows make two full inserts and one of 10.
    if (Rows == PerStatement) {
        // Prepared at the first full batch, so a short table does not pay for it.
        if (!FullPrepared)
            FullPrepared = Full.prepare(Statement(Rows));
        // Binding by position replaces the values of the batch before; a full batch has the same
        // number of them each time.
        for (int i = 0; i < Pending.size(); ++i)
            Full.bindValue(i, Pending[i]);
        ok = FullPrepared && Full.exec();
        if (!ok)
            Error = Full.lastError().text();
    } else {
        // A separate query leaves the prepared one as it is for the full batches that may still
        // follow.
        QSqlQuery q(Db);
        ok = Exec(q, Statement(Rows), Pending);
        if (!ok)
            Error = q.lastError().text();
    }
    // The rows are let go after a failure as well and are not tried again; the writers here stop
    // and roll back.
    Pending.clear();
    Rows = 0;
    return ok;
}

// Stores the summary rows in one transaction, so either the whole set is there afterwards or none
// of it. The values below stand in the order of the column names.
bool WriteMemStatRows(QSqlDatabase db, const std::vector<TStatDbRow> &rows)
{
    db.transaction();
    TBatchInsert insert(db, QStringLiteral("MemStat"),
                        {"Userid", "Udept", "Uname", "Normal", "Actual", "Latetime", "Earlytime", "Absenttime", "Overtime",
                         "Noin", "Noout", "Awaytime", "BLeave", "Leave", "Freeovertime", "Worktime", "Attrate"});
    bool ok = true;
    for (const TStatDbRow &r : rows)
        ok = ok
             && insert.Add({r.Userid, r.Udept, r.Uname, r.Normal, r.Actual, r.Latetime, r.Earlytime, r.Absenttime, r.Overtime,
                            r.Noin, r.Noout, r.Awaytime, r.BLeave, r.Leave, r.Freeovertime, r.Worktime, r.Attrate});
    // Sends the rows still waiting; after a failure it is skipped, as the rows after the failing
    // one were.
    ok = ok && insert.Flush();
    return ok ? db.commit() : (db.rollback(), false);
}

namespace {

// The columns of a saved table: the saved fields of its rows; the employee id is stored as the
// number-keyed text of Uid in the column uid.
template <class Row> std::vector<TRowField<Row>> SavedFields(const std::vector<TRowField<Row>> &fields)
{
    // The order of the fields is kept. Column names and row values are both made from this list,
    // and that is what makes them fit together.
    std::vector<TRowField<Row>> saved;
    for (const TRowField<Row> &f : fields)
        if (f.saved)
            saved.push_back(f);
    return saved;
}

bool IsUidField(const char *name)
{
    return qstrcmp(name, "Uid") == 0;
}

template <class Row> QVariant SavedValue(const TRowField<Row> &f, const Row &row)
{
    // The id is a number in the row but a text in the table, where it has to match the ids that
    // the deletes and selects here use.
    if (IsUidField(f.name))
        return UidText(row.*(f.number));
    // Booleans are stored as 0 and 1 in both kinds.
    return f.flag ? QVariant(int(row.*(f.flag))) : f.Value(row);
}

template <class Row> QStringList ColumnNames(const std::vector<TRowField<Row>> &columns)
{
    QStringList names;
    for (const TRowField<Row> &c : columns)
        names << (IsUidField(c.name) ? QStringLiteral("uid") : QString::fromLatin1(c.name));
    return names;
}

// Writes the rows of one saved table: a row whose key is still stored (outside the deleted range) is
// updated, every other row inserted.
template <class Row>
bool WriteSaved(QSqlDatabase db, const QString &table, const std::vector<TRowField<Row>> &columnDefs,
                const QStringList &keyColumns, const std::vector<Row> &rows, const QStringList &uids,
                const std::function<bool()> &keepGoing, bool &stopped, QString &error)
{
    // The keys stored for these employees are read first, so the choice between update and insert
    // needs no query for each row.
    const QStringList columns = ColumnNames(columnDefs);
    TSql q(db);
    QSet<QString> stored;
    const QString keyList = keyColumns.join(QLatin1Char(','));
    for (const QString &uid : uids) {
        Exec(q, QStringLiteral("select %1 from %2 where uid = ?").arg(keyList, table), {uid});
        while (q.next()) {
            QStringList key;
            for (int i = 0; i < keyColumns.size(); ++i)
                key << DbText(q.value(i)).toLower();
            // The character 1 between the parts keeps keys apart whose texts would otherwise run
            // together: "1" and "23" against "12" and "3". Lower case makes the comparison ignore
            // case.
            stored.insert(key.join(QChar(1)));
        }
    }
    // The places of the key columns within a row's values, in the order of keyColumns. The key
    // built from a row then has its parts in the same order as the one read from the table.
    QList<int> keyIndexes;
    for (const QString &k : keyColumns)
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(k, Qt::CaseInsensitive) == 0)
                keyIndexes << i;
    QStringList assignments;
    for (const QString &c : columns)
        assignments << c + QStringLiteral(" = ?");
    QStringList keyConditions;
    for (const QString &k : keyColumns)
        keyConditions << k + QStringLiteral(" = ?");
    // The update sets all saved columns, the key's included, and then names the key in its
    // condition. It therefore takes the row's values first and the key values after them.
    const QString update = QStringLiteral("update %1 set %2 where %3")
                               .arg(table, assignments.join(QStringLiteral(", ")), keyConditions.join(QStringLiteral(" and ")));
    TBatchInsert insert(db, table, columns);
    for (const Row &row : rows) {
        // Asked before each row, so a stop does not leave a row half written. The rows added
        // before it are still sent by the Flush() below.
        if (keepGoing && !keepGoing()) {
            stopped = true;
            break;
        }
        QVariantList v;
        for (const TRowField<Row> &c : columnDefs)
            v << SavedValue(c, row);
        QStringList key;
        QVariantList keyValues;
        for (int i : keyIndexes) {
            key << v[i].toString().toLower();
            keyValues << v[i];
        }
        // The row's key must come out with the same spelling as the stored one did above, or the
        // row is taken for a new one. Updates run at once, while inserts wait for their batch.
        if (stored.contains(key.join(QChar(1)))) {
            if (!Exec(q, update, v + keyValues)) {
                error = q.lastError();
                return false;
            }
        } else if (!insert.Add(v)) {
            error = insert.Error;
            return false;
        }
    }
    if (!insert.Flush()) {
        error = insert.Error;
        return false;
    }
    return true;
}

// Runs the select and fills a new row from each result, going through the same field list that the
// save uses. Fields outside the list keep the value a new Row has.
template <class Row>
std::vector<Row> ReadSaved(QSqlDatabase db, const std::vector<TRowField<Row>> &columns, const QString &sql,
                           const QVariantList &values)
{
    TSql q(db);
    Exec(q, sql, values);
    std::vector<Row> rows;
    while (q.next()) {
        Row row;
        for (const TRowField<Row> &c : columns) {
            // The id's column is called uid and needs converting back from text to number; the
            // other columns carry the field's name.
            const char *column = IsUidField(c.name) ? "uid" : c.name;
            const QVariant v = q.value(column);
            if (IsUidField(c.name))
                row.*(c.number) = DbText(v).toDouble();
            else
                c.Set(row, v, DbText(v));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// Replaces what is stored for these employees and days with the rows of the run, in one
// transaction: first the deletes, then the three tables one after the other. On a failure the
// deletes are undone with the rest, and the old rows remain.
SaveOutcome SaveResults(QSqlDatabase db, const TAttendanceTables &tables, const QStringList &uids, int firstDay, int lastDay,
                        const std::function<bool()> &keepGoing, QString *error)
{
    // The bounds are days without a time. Compared as texts, "day 08:00:00" is greater than the
    // bare day because it is longer, so `after` is the bound that takes in the whole last day.
    const QString from = DayText(firstDay), to = DayText(lastDay), after = DayText(lastDay + 1);
    db.transaction();
    TSql q(db);
    for (const QString &uid : uids) {
        // Check-ins are deleted from the first day up to the day after the last. Rows of the run
        // outside these days may meet stored ones, which WriteSaved then updates.
        Exec(q, QStringLiteral("delete from Z_MemRecord where uid = ? and Checktime > ? and Checktime < ?"), {uid, from, after});
        Exec(q, QStringLiteral("delete from Z_MemUClass where uid = ? and Udate >= ? and Udate <= ?"), {uid, from, to});
        // Absences go by overlap: one that began before the period and reaches into it is deleted
        // too. ReadSavedAbsences selects by the same test.
        Exec(q, QStringLiteral("delete from Z_MemAbnor where uid = ? and Begintime < ? and Endtime > ?"), {uid, after, from});
    }
    bool stopped = false;
    QString message;
    // A stop is not a failure: WriteSaved returns true and sets `stopped`, and the tables after it
    // are passed over with the result still true. A failure ends the chain at once.
    const bool ok = WriteSaved(db, QStringLiteral("Z_MemRecord"), SavedFields(RecordFields()), {"uid", "Checktime"},
                               tables.MemRecord2, uids, keepGoing, stopped, message)
                    && (stopped
                        || WriteSaved(db, QStringLiteral("Z_MemUClass"), SavedFields(UClassFields()),
                                      {"uid", "Udate", "TimeName"}, tables.MemUClass, uids, keepGoing, stopped, message))
                    && (stopped
                        || WriteSaved(db, QStringLiteral("Z_MemAbnor"), SavedFields(AbnorFields()), {"uid", "Begintime"},
                                      tables.MemAbnor, uids, keepGoing, stopped, message));
    if (!ok) {
        db.rollback();
        if (error)
            *error = message;
        return SaveOutcome::Failed;
    }
    // A stop is committed as well, and the result tells the caller which of the two it was.
    db.commit();
    return stopped ? SaveOutcome::Stopped : SaveOutcome::Saved;
}

// Slots are stored with their day alone, so both ends of the period are included. The times are
// ordered as they are stored.
std::vector<TUClassRow> ReadSavedSlots(QSqlDatabase db, const QString &uid, int firstDay, int lastDay)
{
    return ReadSaved(
        db, SavedFields(UClassFields()),
        QStringLiteral("select * from Z_MemUClass where uid = ? and Udate >= ? and Udate <= ? order by Udate, OnTime"),
        {uid, DayText(firstDay), DayText(lastDay)});
}

std::vector<TAbnorRow> ReadSavedAbsences(QSqlDatabase db, const QString &uid, int firstDay, int lastDay)
{
    std::vector<TAbnorRow> rows =
        ReadSaved(db, SavedFields(AbnorFields()),
                  QStringLiteral("select * from Z_MemAbnor where uid = ? and Begintime < ? and Endtime > ? order by Begintime"),
                  {uid, DayText(lastDay + 1), DayText(firstDay)});
    // The text form of the id is made from the number just read, so the two agree.
    for (TAbnorRow &a : rows)
        a.UidS = UidText(a.Uid);
    return rows;
}

// The upper bound is the bare day after the last. Compared as texts, 23:59:59 of the last day lies
// below it, and a time on the following day lies above it because its text is longer.
std::vector<TRecordRow> ReadSavedRecords(QSqlDatabase db, const QString &uid, int firstDay, int lastDay)
{
    return ReadSaved(
        db, SavedFields(RecordFields()),
        QStringLiteral("select * from Z_MemRecord where uid = ? and Checktime >= ? and Checktime <= ? order by Checktime"),
        {uid, DayText(firstDay), DayText(lastDay + 1)});
}
