#include "management/personnel/employeesheet.h"

#include "core/datehelpers.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "management/personnel/employeelist.h"
#include "management/personnel/personneltexts.h"
#include "platform/workbookfiles.h"
#include "platform/workbookreader.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <limits>

Q_LOGGING_CATEGORY(lcEmployeeSheet, "stlx.personnel.sheet")

namespace {

// The longest text each column stores (the Userinfo columns' sizes); 0 for the columns not stored as
// text of their own.
constexpr int ColumnLimit[ColFirstCustom] = {20, 20, 20, 50, 50, 10, 50, 0, 0, 50, 150, 8000};
// One custom value inside OtherInfo.
constexpr int CustomValueLimit = 200;

QString ErrorExcelText()
{
    return PersonnelResource("ErrorExcel", "不能正确操作Excel文件。可能是该文件已被其他程序打开,或系统错误！");
}

// The rows the import reads: up to the first empty id.
int LastRow(const WorkbookSheet &sheet)
{
    int row = 1;
    while (row < sheet.rows.size() && !sheet.Cell(row, ColId).trimmed().isEmpty())
        ++row;
    return row - 1;
}

// Why one row cannot be stored: the first of its cells the import reads that does not fit its column,
// or a date that is no date, by row and column as the spreadsheet program numbers them, with the
// column's heading; empty when the row fits.
QString RowProblem(const WorkbookSheet &sheet, int row, int columns)
{
    const auto where = [&sheet, row](int column) {
        const QString heading = sheet.Cell(0, column).trimmed();
        return FormatText(PersonnelResource("ImportCellPlace", "第 %d 行第 %d 列"),
                          {QString::number(row + 1), QString::number(column + 1)})
               + (heading.isEmpty() ? QString() : QStringLiteral(" (") + heading + QLatin1Char(')'));
    };
    const QStringList &cells = sheet.rows.at(row);
    for (int c = 0; c < qMin(int(cells.size()), columns); ++c) {
        const int limit = c < ColFirstCustom ? ColumnLimit[c] : CustomValueLimit;
        const qsizetype length = cells.at(c).trimmed().size();
        if (limit > 0 && length > limit)
            return FormatText(PersonnelResource("ImportCellTooLong", "%s：%d 个字符，最多 %d 个"),
                              {where(c), QString::number(length), QString::number(limit)});
    }
    for (const int c : {int(ColBirthday), int(ColEmployDate)})
        if (SheetDate(sheet, row, c).isNull())
            return FormatText(PersonnelResource("ImportCellNoDate", "%s：“%s”不是日期"), {where(c), sheet.Cell(row, c)});
    return {};
}

// Why the rows the import reads cannot all be stored: the first row's problem; empty when all fit.
QString SheetProblem(const WorkbookSheet &sheet, int lastRow, int columns)
{
    for (int row = 1; row <= lastRow; ++row)
        if (QString problem = RowProblem(sheet, row, columns); !problem.isEmpty())
            return problem;
    return {};
}

// A savepoint around one step of the import (a row, its rights): a statement the database refuses
// undoes that step alone, since on the server it would otherwise end the import's whole transaction.
class ImportStep
{
public:
    explicit ImportStep(TDM &dm) : m_query(dm.database()) { m_query.exec(QStringLiteral("savepoint import_step")); }
    ~ImportStep()
    {
        if (!m_kept)
            m_query.exec(QStringLiteral("rollback to savepoint import_step"));
        m_query.exec(QStringLiteral("release savepoint import_step"));
    }
    ImportStep(const ImportStep &) = delete;
    ImportStep &operator=(const ImportStep &) = delete;
    void keep() { m_kept = true; }

private:
    QSqlQuery m_query;
    bool m_kept = false;
};

} // namespace

QString SheetDate(const QString &cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return QStringLiteral("");
    const QString formatted = FormatDateText(text);
    const QDate date = QDate::fromString(formatted.left(10), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString SheetDate(const WorkbookSheet &sheet, int row, int column)
{
    const QDate date = sheet.CellDate(row, column);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : SheetDate(sheet.Cell(row, column));
}

TEmployeeRows ReadEmployeeRows(const QString &path, int columns)
{
    TEmployeeRows rows;
    rows.sheet = ReadWorkbookSheet(path, 0);
    if (!rows.sheet.error.isEmpty()) {
        rows.problem = rows.sheet.error;
        return rows;
    }
    rows.lastRow = LastRow(rows.sheet);
    rows.readable = true;
    rows.problem = SheetProblem(rows.sheet, rows.lastRow, columns);
    rows.ok = rows.problem.isEmpty();
    return rows;
}

bool EmployeeRowFits(const TEmployeeRows &rows, int row, int columns)
{
    return row >= 1 && row <= rows.lastRow && RowProblem(rows.sheet, row, columns).isEmpty();
}

QVariant DateOrNull(const QString &date)
{
    return date.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(date);
}

bool ValidEmployeeId(const QString &id)
{
    static const QRegularExpression rule(QStringLiteral("^[1-9][0-9]{0,11}$"));
    return rule.match(id).hasMatch();
}

TImportOutcome RunEmployeeImport(TDM &dm, OperatorInterface &op, const TLoginUser &user)
{
    if (!MayRunPersonnelCommand(QStringLiteral("S_ImportUser"), op, user))
        return {};
    const QString filter =
        WorkbookDialogFilter(PersonnelResource("Opendialog1.Filter3", "Excel 文件 (*.xls)|*.xls"), WorkbookDialog::Open);
    const QString path = op.ChooseOpenFile(PersonnelResource("ImportUser", "导入人员资料"), filter);
    if (path.isEmpty())
        return {};
    if (!op.Confirm(SureBoxCaption,
                    PersonnelResource("ImportUserProcess1",
                                      "导入人员资料前，需要保证部门资料已建立完善！\r\n确定要继续导入人员资料吗？")))
        return {};
    return ImportEmployeeSheet(dm, path, op, user);
}

TImportOutcome ImportEmployeeSheet(TDM &dm, const QString &path, OperatorInterface &op, const TLoginUser &user)
{
    TImportOutcome outcome;
    if (BusyFlag)
        return outcome;
    const TEmployeeRows rows = ReadEmployeeRows(path, std::numeric_limits<int>::max());
    const WorkbookSheet &sheet = rows.sheet;
    const int lastRow = rows.lastRow;
    if (!rows.readable) {
        // The box names the file and what is wrong with it; the log keeps the same.
        outcome.result = TImportOutcome::Result::Unreadable;
        const QString text = FormatText(PersonnelResource("ImportSheetRefused", "文件“%s”不能导入：%s"),
                                        {QFileInfo(path).fileName(), rows.problem});
        qCWarning(lcEmployeeSheet).noquote() << "employee sheet refused:" << path << "-" << rows.problem;
        op.Inform(MsgBoxCaption, text, InfoPicture::Failure);
        return outcome;
    }

    const QStringList customFields = CustomFieldNames(dm);
    QHash<QString, int> departments;
    {
        QSqlQuery q(dm.database());
        if (q.exec(QStringLiteral("select Deptid, DeptName from Dept order by Deptid")))
            while (q.next())
                if (!departments.contains(q.value(1).toString()))
                    departments.insert(q.value(1).toString(), q.value(0).toInt());
    }

    const QString title = PersonnelResource("ImportUser", "导入人员资料");
    op.BeginProgress(title, qMax(sheet.rows.size() - 1, 0));
    op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    int overwrite = -1; // the answer to the first existing id, kept for the file
    TQuery exists(&dm), store(&dm);
    exists.setSql(QStringLiteral("select Userid from Userinfo where Userid = :id"));
    bool stopped = false;
    // The file goes in as one transaction: a commit for every row made an import take milliseconds a
    // row. The rows stored before the operator stops stay, as they did with a commit each.
    QSqlDatabase db = dm.database();
    const bool inTransaction = db.transaction();
    for (int row = 1; row <= lastRow; ++row) {
        if (!op.KeepGoing()) {
            stopped = true;
            break;
        }
        ++outcome.total;
        const auto cell = [&](int c) { return sheet.Cell(row, c).trimmed(); };
        const QString id = cell(ColId);
        const QString name = cell(ColName).isEmpty() ? id : cell(ColName);
        if (!ValidEmployeeId(id)) {
            op.ProgressLine(PersonnelResource("ImportUserProcess7", "考勤号无效:") + id);
            op.StepProgress();
            continue;
        }
        QByteArray otherInfo;
        bool anyCustom = false, commaInCustom = false;
        for (int i = 0; i < customFields.size(); ++i) {
            const QString value = cell(ColFirstCustom + i);
            anyCustom = anyCustom || !value.isEmpty();
            commaInCustom = commaInCustom || value.contains(QLatin1Char(','));
            otherInfo += value.toUtf8() + ',';
        }
        if (commaInCustom) {
            op.ProgressLine(PersonnelResource("ImportUserProcess8", "自定义字段不能包含逗号:") + id);
            op.StepProgress();
            continue;
        }

        exists.setParam(QStringLiteral("id"), id);
        if (!exists.open()) {
            op.ProgressLine(ErrorExcelText());
            stopped = true;
            break;
        }
        const bool existing = !exists.isEmpty();
        exists.close();
        if (existing && overwrite < 0)
            overwrite =
                op.Confirm(SureBoxCaption, PersonnelResource("ImportUserProcess3", "发现考勤号相同的人员，是否进行覆盖？")) ? 1
                                                                                                                            : 0;
        if (existing && overwrite == 0) {
            op.ProgressLine(PersonnelResource("ImportUserProcess4", "人员已存在:") + id);
            op.StepProgress();
            continue;
        }

        // A cell longer than its column or a date that is no date: this row cannot be stored, the
        // rest of the file still can.
        if (const QString problem = RowProblem(sheet, row, std::numeric_limits<int>::max()); !problem.isEmpty()) {
            qCWarning(lcEmployeeSheet).noquote()
                << "employee sheet row not stored:" << path << "-" << id << name << "-" << problem;
            op.ProgressLine((existing ? PersonnelResource("ImportUserProcess6", "修改失败:")
                                      : PersonnelResource("ImportUserProcess5", "增加失败:"))
                            + id + QLatin1Char('\t') + name);
            op.StepProgress();
            continue;
        }

        QString columns = QStringLiteral("UserCode=:code, Cardnum=:card, Name=:name, Deptid=:dept, Sex=:sex, Duty=:duty, "
                                         "Birthday=:birthday, EmployDate=:employ, Telephone=:tel, Address=:addr");
        if (anyCustom)
            columns += QStringLiteral(", OtherInfo=:other");
        if (existing) {
            store.setSql(QStringLiteral("update Userinfo set ") + columns + QStringLiteral(" where Userid=:id"));
        } else {
            store.setSql(QStringLiteral("insert into Userinfo(Userid, UserCode, Cardnum, Name, Deptid, Sex, Duty, Birthday, "
                                        "EmployDate, Telephone, Address, IsAtt, Isovertime, Isrest%1) values(:id, :code, :card, "
                                        ":name, :dept, :sex, :duty, :birthday, :employ, :tel, :addr, 1, 1, 1%2)")
                             .arg(anyCustom ? QStringLiteral(", OtherInfo") : QString(),
                                  anyCustom ? QStringLiteral(", :other") : QString()));
        }
        store.clearParams();
        store.setParam(QStringLiteral("id"), id);
        store.setParam(QStringLiteral("code"), cell(ColCode).isEmpty() ? id : cell(ColCode));
        store.setParam(QStringLiteral("card"), cell(ColCard));
        store.setParam(QStringLiteral("name"), name);
        store.setParam(QStringLiteral("dept"), departments.value(cell(ColDept), 1));
        store.setParam(QStringLiteral("sex"), cell(ColSex));
        store.setParam(QStringLiteral("duty"), cell(ColDuty));
        store.setParam(QStringLiteral("birthday"), DateOrNull(SheetDate(sheet, row, ColBirthday)));
        store.setParam(QStringLiteral("employ"), DateOrNull(SheetDate(sheet, row, ColEmployDate)));
        store.setParam(QStringLiteral("tel"), cell(ColTelephone));
        store.setParam(QStringLiteral("addr"), cell(ColAddress));
        if (anyCustom)
            store.setParam(QStringLiteral("other"), otherInfo);
        bool stored = false;
        {
            ImportStep step(dm);
            stored = store.execSql();
            if (stored)
                step.keep();
        }
        if (!stored) {
            op.ProgressLine((existing ? PersonnelResource("ImportUserProcess6", "修改失败:")
                                      : PersonnelResource("ImportUserProcess5", "增加失败:"))
                            + id + QLatin1Char('\t') + name);
            op.StepProgress();
            continue;
        }
        ++outcome.succeeded;
        // The rights follow the stored row, never a row that was refused; a right the database refuses
        // leaves the row stored.
        {
            ImportStep step(dm);
            if (GrantUserDevices(id, cell(ColTerminals)))
                step.keep();
        }
        op.StepProgress();
    }
    if (inTransaction && !db.commit()) {
        // Nothing of the file is stored.
        db.rollback();
        outcome.succeeded = 0;
        op.ProgressLine(ErrorExcelText());
    }

    QString endText;
    if (stopped) {
        outcome.result = TImportOutcome::Result::Stopped;
        endText = PersonnelResource("CommProcess3", "操作被终止");
    } else {
        outcome.result = TImportOutcome::Result::Imported;
        endText = FormatText(PersonnelResource("ImportUserProcess2", "人员资料总数：%d ；导入成功：%d"),
                             {QString::number(outcome.total), QString::number(outcome.succeeded)});
        WriteOperatorLog(user.ID,
                         FormatText(PersonnelResource("WriteOPLog10", "由文件“ %s ”导入员工"), {QFileInfo(path).fileName()}));
    }
    op.SetProgress(qMax(sheet.rows.size() - 1, 1), qMax(sheet.rows.size() - 1, 1));
    op.ProgressLine(StampedLine(endText));
    op.EndProgress(endText);
    return outcome;
}

#ifndef STLX_EMPLOYEE_EXPORT
// Without the records tab's employee export table this build writes no employee sheet.
TExportResult RunEmployeeExport(TDM &, TQuery &, const QStringList &, OperatorInterface &op, const TLoginUser &)
{
    op.Inform(MsgBoxCaption, ErrorExcelText(), InfoPicture::Failure);
    return TExportResult::Failed;
}
TExportResult ExportEmployeeSheet(TDM &, TQuery &, const QStringList &, const QString &, OperatorInterface &op)
{
    op.Inform(MsgBoxCaption, ErrorExcelText(), InfoPicture::Failure);
    return TExportResult::Failed;
}
#endif
