/*
 * Keeps user-defined reports as rows of the customreport table, each with a template file found by
 * the report's name, and opens and saves the built-in reports' template files as well. A template
 * comes from the file when one exists, else from the bytes stored in the row, else, for design
 * only, from the template used last; the latter two are then written out as the file. Opening,
 * saving and previewing all update that last template, so a new report starts from the most recent
 * work. Methods that can be refused return an outcome with a text, which is empty where there is
 * nothing to tell the user.
 */
#include "attendance/report/customreports.h"

#include "attendance/report/reportopening.h"
#include "attendance/report/reportsources.h"
#include "attendance/report/templateformat.h"
#include "core/db/datamodule.h"
#include "core/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The position is the number stored in reporttype, and CustomReportSource lists its tables in the
// same order. Both must change together, and reordering them would point stored reports at other
// tables: type 3 is MemStat in both.
const char *const SourceNames[CustomReportSourceCount] = {"MemRecord2", "MemUClass", "MemAbnor",    "MemStat",
                                                          "MemRec2",    "MemDay",    "MemDayList2", "MemDayHour"};

// The default texts hold Chinese literals, hence UTF-8; the keys are plain ASCII, for which
// Latin-1 is enough.
QString ReportSourceText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("ReportSource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString NameRefusedText(const QString &name)
{
    return FormatText(ReportSourceText("CustomNameRefused",
                                       "报表名称“%s”不能用作文件名：不能含有路径分隔符、冒号或控制字符，也不能是“.”或“..”。"),
                      {name});
}

QString TemplateErrorText(const QString &name, const QString &reason)
{
    return FormatText(ReportSourceText("CustomTemplateError", "报表“%s”的模板无法读取（%s），未做任何修改。"), {name, reason});
}

QString SaveErrorText(const QString &reason)
{
    return FormatText(ReportSourceText("CustomSaveError", "报表模板无法保存：%s"), {reason});
}

// Needs a query standing on a record that has all four columns. An empty Style marks a report
// whose design has not been saved yet.
TCustomReportRow ReadRow(TQuery &q)
{
    TCustomReportRow row;
    row.Id = q.fieldByName(QStringLiteral("reportid")).asInteger();
    row.Name = q.fieldByName(QStringLiteral("reportname")).asString();
    row.Type = q.fieldByName(QStringLiteral("reporttype")).asInteger();
    row.Style = q.fieldByName(QStringLiteral("reportstyle")).asBytes();
    return row;
}

// Values are bound by name and not pasted into the SQL, so a report name may contain quotes and a
// template may be passed as raw bytes. `error` may be null.
bool ExecStatement(TDM &dm, const QString &sql, const QVariantMap &params, QString *error)
{
    TQuery q(&dm);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    if (q.execSql())
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

} // namespace

// A number outside the list is returned as digits, so a row with type 8 shows "8" and still has a
// text.
QString CustomReportSourceName(int type)
{
    if (type < 0 || type >= CustomReportSourceCount)
        return QString::number(type);
    return QString::fromLatin1(SourceNames[type]);
}

// The tables belong to the data module, so the caller must not delete them. An unknown type gives
// null, which LayOut and Fields both handle.
TDataSet *CustomReportSource(TDM &dm, int type)
{
    TDataSet *sets[CustomReportSourceCount] = {&dm.MemRecord2, &dm.MemUClass, &dm.MemAbnor,    &dm.MemStat,
                                               &dm.MemRec2,    &dm.MemDay,    &dm.MemDayList2, &dm.MemDayHour};
    return type >= 0 && type < CustomReportSourceCount ? sets[type] : nullptr;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed save
// leaves the previous template whole.
bool WriteTemplateFile(const QString &path, const TReportTemplate &report, QString *error)
{
    // The folder may not exist before the first save. If it cannot be created, the open below
    // fails and supplies the error text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteTemplate(report)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The starting template fills m_last so that the first report designed without a file or stored
// style has something to open.
TCustomReports::TCustomReports(TDM &dm, QString appDir, const TLoginUser &user)
    : m_dm(dm), m_appDir(std::move(appDir)), m_user(user), m_last(CustomStartTemplate())
{
}

bool TCustomReports::MayDesign() const
{
    return MayPrintReports(m_user);
}

TCustomReportResult TCustomReports::Refused() const
{
    return {CustomReportOutcome::NoRight, NoRightText()};
}

// The rows are cleared first, so a failed query leaves an empty list and not the previous one.
bool TCustomReports::List(std::vector<TCustomReportRow> &rows, QString *error) const
{
    rows.clear();
    TQuery q(&m_dm);
    q.setSql(QStringLiteral("select reportid, reportname, reporttype, reportstyle from customreport order by reportid"));
    if (!q.open()) {
        if (error)
            *error = q.lastError();
        return false;
    }
    for (q.first(); !q.eof(); q.next())
        rows.push_back(ReadRow(q));
    return true;
}

// An id that matches no row returns false, just as a failed query does.
bool TCustomReports::Row(int id, TCustomReportRow &row, QString *error) const
{
    TQuery q(&m_dm);
    q.setSql(QStringLiteral("select reportid, reportname, reporttype, reportstyle from customreport where reportid = :id"));
    q.setParam(QStringLiteral("id"), id);
    if (!q.open() || q.isEmpty()) {
        if (error)
            *error = q.lastError();
        return false;
    }
    q.first();
    row = ReadRow(q);
    return true;
}

// `exceptId` lets a report keep its own name; with it, "Daily" may become "daily" on the same row
// but not on another. `taken` is set only when the list could be read.
bool TCustomReports::NameTaken(const QString &name, int exceptId, bool *taken, QString *error) const
{
    // Compared here rather than in SQL: both kinds then fold letters the same way, non-Latin ones too.
    std::vector<TCustomReportRow> rows;
    if (!List(rows, error))
        return false;
    *taken = false;
    for (const TCustomReportRow &r : rows)
        if (r.Id != exceptId && r.Name.compare(name, Qt::CaseInsensitive) == 0)
            *taken = true;
    return true;
}

// Done means the name is free to use. The checks run from cheapest to dearest, and the table is
// read only for a name that can be a file name. An empty name and a taken one both end as Nothing,
// without a text.
TCustomReportResult TCustomReports::CheckName(const QString &name, int exceptId) const
{
    if (name.isEmpty())
        return Fail(CustomReportOutcome::Nothing, {});
    // The null path asks only for the verdict; the path itself is not needed here.
    if (!ReportTemplatePath(m_appDir, name, nullptr))
        return Fail(CustomReportOutcome::BadName, NameRefusedText(name));
    bool taken = false;
    QString error;
    if (!NameTaken(name, exceptId, &taken, &error))
        return Fail(CustomReportOutcome::Failed, error);
    if (taken)
        return Fail(CustomReportOutcome::Nothing, {});
    return {CustomReportOutcome::Done, {}};
}

// The row starts without a style, so Preview answers Nothing until a design has been saved.
TCustomReportResult TCustomReports::Add(const QString &name, int type)
{
    if (const TCustomReportResult free = CheckName(name, -1); !free.Ok())
        return free;
    QString error;
    if (!ExecStatement(m_dm, QStringLiteral("insert into customreport (reportname, reporttype) values (:name, :type)"),
                       {{QStringLiteral("name"), name}, {QStringLiteral("type"), type}}, &error))
        return Fail(CustomReportOutcome::Failed, error);
    return {CustomReportOutcome::Done, {}};
}

TCustomReportResult TCustomReports::Modify(int id, const QString &name, int type)
{
    // Passing the row's own id lets the type change while the name stays the same.
    if (const TCustomReportResult free = CheckName(name, id); !free.Ok())
        return free;
    QString error;
    // The file keeps its old name; the next design or preview writes one under the new name.
    if (!ExecStatement(m_dm,
                       QStringLiteral("update customreport set reportname = :name, reporttype = :type where reportid = :id"),
                       {{QStringLiteral("name"), name}, {QStringLiteral("type"), type}, {QStringLiteral("id"), id}}, &error))
        return Fail(CustomReportOutcome::Failed, error);
    return {CustomReportOutcome::Done, {}};
}

// Rows go one by one, and the first failing delete ends the loop; those removed before it stay
// removed.
TCustomReportResult TCustomReports::Delete(const QList<int> &ids)
{
    QString error;
    for (const int id : ids) {
        TCustomReportRow row;
        // The row is needed first because the file is found by its name. An id that cannot be
        // read, such as one already deleted, is skipped and the rest go on.
        if (!Row(id, row, &error))
            continue;
        QString path;
        // A stored name that would leave the folder names no file of ours: only the row goes.
        if (ReportTemplatePath(m_appDir, row.Name, &path) && QFileInfo::exists(path))
            QFile::remove(path);
        if (!ExecStatement(m_dm, QStringLiteral("delete from customreport where reportid = :id"), {{QStringLiteral("id"), id}},
                           &error))
            return Fail(CustomReportOutcome::Failed, error);
    }
    return {CustomReportOutcome::Done, {}};
}

// `allowLast` decides what happens when there is neither a file nor a style: design starts from
// m_last, while preview gets Nothing.
TCustomReportResult TCustomReports::ReadRowTemplate(const TCustomReportRow &row, const QString &path, bool allowLast,
                                                    TReportTemplate &out)
{
    QString error;
    // An existing file wins over the stored style. If it cannot be read, the call ends here
    // without trying the style, because the write below would replace the file.
    if (QFileInfo::exists(path)) {
        if (!ReadTemplateFile(path, out, &error))
            return Fail(CustomReportOutcome::BadTemplate, TemplateErrorText(row.Name, error));
        return {CustomReportOutcome::Done, {}};
    }
    if (!row.Style.isEmpty()) {
        if (!ReadTemplate(row.Style, out, &error))
            return Fail(CustomReportOutcome::BadTemplate, TemplateErrorText(row.Name, error));
    } else if (allowLast) {
        out = m_last;
    } else {
        return Fail(CustomReportOutcome::Nothing, {});
    }
    // Writing the file fixes the choice: a report started from m_last opens with the same template
    // next time, even if m_last has changed by then.
    if (!WriteTemplateFile(path, out, &error))
        return Fail(CustomReportOutcome::Failed, SaveErrorText(error));
    return {CustomReportOutcome::Done, {}};
}

// The common gate for opening and saving a design. The right is checked before the database is
// touched, and `path` may be used only when the result is Done.
TCustomReportResult TCustomReports::DesignedRow(int id, TCustomReportRow &row, QString &path) const
{
    if (!MayDesign())
        return Refused();
    QString error;
    if (!Row(id, row, &error))
        return Fail(CustomReportOutcome::Failed, error);
    if (!ReportTemplatePath(m_appDir, row.Name, &path))
        return Fail(CustomReportOutcome::BadName, NameRefusedText(row.Name));
    return {CustomReportOutcome::Done, {}};
}

TCustomReportResult TCustomReports::OpenForDesign(int id, TReportTemplate &out)
{
    TCustomReportRow row;
    QString path;
    if (const TCustomReportResult found = DesignedRow(id, row, path); !found.Ok())
        return found;
    // Read into a local, so a failure leaves both `out` and m_last as they were.
    TReportTemplate designed;
    const TCustomReportResult read = ReadRowTemplate(row, path, true, designed);
    if (!read.Ok())
        return read;
    // The copy has to come before the move, which empties `designed`.
    m_last = designed;
    out = std::move(designed);
    return read;
}

TCustomReportResult TCustomReports::SaveDesign(int id, const TReportTemplate &report)
{
    TCustomReportRow row;
    QString error, path;
    if (const TCustomReportResult found = DesignedRow(id, row, path); !found.Ok())
        return found;
    // What is stored must read back: the designer's template is checked as the next opening will.
    const QByteArray bytes = WriteTemplate(report);
    TReportTemplate check;
    if (!ReadTemplate(bytes, check, &error))
        return Fail(CustomReportOutcome::BadTemplate, SaveErrorText(error));
    // The file is written before the row, so if the update below fails, the new design is already
    // on disk and the next opening will find it.
    if (!WriteTemplateFile(path, check, &error))
        return Fail(CustomReportOutcome::Failed, SaveErrorText(error));
    // The stored style lets the file be written again after a rename or a loss, and it is also
    // what Preview requires.
    if (!ExecStatement(m_dm, QStringLiteral("update customreport set reportstyle = :style where reportid = :id"),
                       {{QStringLiteral("style"), bytes}, {QStringLiteral("id"), id}}, &error))
        return Fail(CustomReportOutcome::Failed, SaveErrorText(error));
    m_last = std::move(check);
    return {CustomReportOutcome::Done, {}};
}

// Tests the style between reading the row and checking the path, so a report never designed ends
// quietly as Nothing, whatever its name.
TCustomReportResult TCustomReports::Preview(int id, const QDate &from, const QDate &to, TPreparedReport &out)
{
    if (!MayDesign())
        return Refused();
    TCustomReportRow row;
    QString error, path;
    if (!Row(id, row, &error))
        return Fail(CustomReportOutcome::Failed, error);
    // The style counts here even if a file exists: a report opened for design but never saved has
    // a file and still is not previewed.
    if (row.Style.isEmpty())
        return Fail(CustomReportOutcome::Nothing, {});
    if (!ReportTemplatePath(m_appDir, row.Name, &path))
        return Fail(CustomReportOutcome::BadName, NameRefusedText(row.Name));
    auto report = std::make_shared<TReportTemplate>();
    const TCustomReportResult read = ReadRowTemplate(row, path, false, *report);
    if (!read.Ok())
        return read;
    // Set before the layout, so a template that reads but cannot be laid out still becomes the
    // last one used.
    m_last = *report;
    if (!LayOut(*report, row.Type, from, to, out, &error))
        return Fail(CustomReportOutcome::BadTemplate, TemplateErrorText(row.Name, error));
    return {CustomReportOutcome::Done, {}};
}

bool TCustomReports::LayOut(const TReportTemplate &report, int type, const QDate &from, const QDate &to, TPreparedReport &out,
                            QString *error) const
{
    // The interface font goes into a copy, so the caller's template, and with it m_last, keeps its
    // own fonts.
    auto shown = std::make_shared<TReportTemplate>(report);
    ApplyInterfaceFont(*shown, FontSet.Name);
    TReportContext context;
    context.From = from;
    context.To = to;
    context.OperatorName = m_user.Name;
    // Every custom report gets the variables of the period summary, whichever table it reads.
    const TBuiltinVariables variables(BuiltinReport::StatReport, context, StatRules, true);
    const TReportFunctions functions = BuiltinReportFunctions(context.LeaveClasses);
    TDataSet *set = CustomReportSource(m_dm, type);
    // The row reader exists only when the type names a table; for type 8 the layout runs with a
    // null row source. It is a local and must outlive the call below.
    std::optional<TDataSetRows> rows;
    if (set)
        rows.emplace(*set);
    return LayOutReport(shown, rows ? &*rows : nullptr, &variables, &functions, out, error);
}

// An unknown type gives an empty list.
QStringList TCustomReports::Fields(int type) const
{
    QStringList names;
    if (TDataSet *set = CustomReportSource(m_dm, type))
        for (const FieldDef &f : set->fieldDefs())
            names << f.name;
    return names;
}

// Built-in reports have no database row, so the file is the only place a changed design is kept.
TCustomReportResult OpenBuiltinForDesign(BuiltinReport report, const QString &appDir, const TLoginUser &user,
                                         TReportTemplate &out)
{
    if (!MayPrintReports(user))
        return {CustomReportOutcome::NoRight, NoRightText()};
    QString path, error;
    const QString name = BuiltinReportName(report);
    if (!ReportTemplatePath(appDir, name, &path))
        return {CustomReportOutcome::Failed, SaveErrorText(name)};
    // The compiled definition is written only when no file exists, and is then read back, so the
    // designer gets what the file holds in either case. An unreadable file is reported and not
    // replaced.
    if (!QFileInfo::exists(path)) {
        if (!WriteTemplateFile(path, BuiltinTemplate(report), &error))
            return {CustomReportOutcome::Failed, SaveErrorText(error)};
    }
    if (!ReadTemplateFile(path, out, &error))
        return {CustomReportOutcome::BadTemplate, TemplateErrorText(name, error)};
    return {CustomReportOutcome::Done, {}};
}

// The design makes a round trip through the writer and the reader before the disk is touched, so
// one that does not read back leaves the existing file in place.
TCustomReportResult SaveBuiltinDesign(BuiltinReport report, const QString &appDir, const TLoginUser &user,
                                      const TReportTemplate &design)
{
    if (!MayPrintReports(user))
        return {CustomReportOutcome::NoRight, NoRightText()};
    QString path, error;
    if (!ReportTemplatePath(appDir, BuiltinReportName(report), &path))
        return {CustomReportOutcome::Failed, SaveErrorText(BuiltinReportName(report))};
    TReportTemplate check;
    if (!ReadTemplate(WriteTemplate(design), check, &error))
        return {CustomReportOutcome::BadTemplate, SaveErrorText(error)};
    if (!WriteTemplateFile(path, check, &error))
        return {CustomReportOutcome::Failed, SaveErrorText(error)};
    return {CustomReportOutcome::Done, {}};
}
