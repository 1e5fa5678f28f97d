#pragma once
#include "attendance/report/builtinreports.h"
#include "attendance/report/reportlayout.h"
#include "core/operatorrights.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

class TDM;
class TDataSet;

// The operators' own report templates: rows of the table customreport (name, data source, the template
// itself) with a file Reports/<name>.fr3 beside each as its cache. The row is the master copy; the file
// is written from it when missing and read at every design or preview.

// The result tables a custom report can read, by reporttype.
constexpr int CustomReportSourceCount = 8;
// "MemStat" for 3; a number outside 0 to 7 as the number itself.
QString CustomReportSourceName(int type);
// The data module's table of that type, null for a number outside 0 to 7.
TDataSet *CustomReportSource(TDM &dm, int type);

// The starting layout of a template never designed: A4 landscape, title and period, name and number
// per department.
TReportTemplate CustomStartTemplate();

struct TCustomReportRow
{
    int Id = 0;
    QString Name;
    int Type = 0;
    QByteArray Style; // the template file's bytes; empty until first designed
};

enum class CustomReportOutcome {
    Done,
    Nothing,     // nothing to do: an empty name, a name already taken, a template never designed
    BadName,     // the name would leave the reports folder
    NoRight,     // the operator may not design or print reports
    BadTemplate, // the stored template or its file does not read; nothing was changed
    Failed,      // the database or the file system refused
};

// The result of one step, with the text to show the operator when there is one.
struct TCustomReportResult
{
    CustomReportOutcome Outcome = CustomReportOutcome::Failed;
    QString Message;
    bool Ok() const { return Outcome == CustomReportOutcome::Done; }
};

class TCustomReports
{
public:
    TCustomReports(TDM &dm, QString appDir, const TLoginUser &user = LoginUser);

    // Every row in the order of reportid.
    bool List(std::vector<TCustomReportRow> &rows, QString *error) const;
    bool Row(int id, TCustomReportRow &row, QString *error) const;

    // A name is one name whatever the letter case; a name with a path separator, a drive colon, a
    // control character, "." or ".." is refused.
    TCustomReportResult Add(const QString &name, int type);
    TCustomReportResult Modify(int id, const QString &name, int type);
    // Deletes the rows and the files of their names.
    TCustomReportResult Delete(const QList<int> &ids);

    // The template to design: the file when there is one, else the stored template, else the template
    // this session showed last (the starting layout at first). Whatever it came from is written to the
    // file first. A file or stored template that does not read is an error and stays as it is.
    TCustomReportResult OpenForDesign(int id, TReportTemplate &out);
    // Writes the designed template to the file and to the row.
    TCustomReportResult SaveDesign(int id, const TReportTemplate &report);

    // Lays the row's template out over its table, for the period given. Nothing for a template never
    // designed.
    TCustomReportResult Preview(int id, const QDate &from, const QDate &to, TPreparedReport &out);

    // Lays a template out over the table of a data source (the designer's preview and Preview): the
    // period and operator lines, the interface font, the report functions.
    bool LayOut(const TReportTemplate &report, int type, const QDate &from, const QDate &to, TPreparedReport &out,
                QString *error) const;
    // The fields of a data source's table, for the designer.
    QStringList Fields(int type) const;

    // The template shown or designed last: where a new template starts.
    const TReportTemplate &LastTemplate() const { return m_last; }

private:
    bool MayDesign() const;
    // Done when a template may take the name: not empty, inside Reports/, no other template's in any case.
    TCustomReportResult CheckName(const QString &name, int exceptId) const;
    // The row of a template to design and its file, with the design right checked.
    TCustomReportResult DesignedRow(int id, TCustomReportRow &row, QString &path) const;
    TCustomReportResult Refused() const;
    TCustomReportResult Fail(CustomReportOutcome outcome, const QString &message) const { return {outcome, message}; }
    bool NameTaken(const QString &name, int exceptId, bool *taken, QString *error) const;
    // The template of a row from its file or its stored bytes (the file written from them when missing).
    TCustomReportResult ReadRowTemplate(const TCustomReportRow &row, const QString &path, bool allowLast, TReportTemplate &out);

    TDM &m_dm;
    QString m_appDir;
    TLoginUser m_user;
    TReportTemplate m_last;
};

// Design mode of a built-in report: its template file, written from the built-in definition first when
// it is missing. A file that does not read is an error and is left as it is.
TCustomReportResult OpenBuiltinForDesign(BuiltinReport report, const QString &appDir, const TLoginUser &user,
                                         TReportTemplate &out);
TCustomReportResult SaveBuiltinDesign(BuiltinReport report, const QString &appDir, const TLoginUser &user,
                                      const TReportTemplate &design);

// Writes a template file whole or not at all; an existing file stays as it was on failure.
bool WriteTemplateFile(const QString &path, const TReportTemplate &report, QString *error);
