#include "management/personnel/employeesheet.h"

#include "core/datehelpers.h"
#include "core/db/datamodule.h"
#include "core/db/dbkind.h"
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
#include <QSet>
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

// A savepoint around one step of the import (a batch of rows, a row, its rights): a statement the
// database refuses undoes that step alone, since on the server it would otherwise end the import's whole
// transaction.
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

QString StoreFailedLine(bool existing, const QString &id, const QString &name)
{
    return (existing ? PersonnelResource("ImportUserProcess6", "修改失败:")
                     : PersonnelResource("ImportUserProcess5", "增加失败:"))
           + id + QLatin1Char('\t') + name;
}

// One checked row of the file, ready to be stored.
struct SheetEmployee
{
    QString id, name, terminals;
    bool existing = false;
    // code, card, name, department, sex, duty, birthday, employment date, telephone, address, custom
    // values (null when all of them are empty: the stored ones stay)
    QVariantList values;
};

// The checked rows stored a batch at a time: one statement for many rows and one savepoint for the
// batch, since a statement and a savepoint a row cost the server two round trips a row and made the
// embedded database prepare every statement anew. A batch the database refuses is stored again row by
// row, each in a savepoint of its own, so that the refused row alone is left out and reported. A row
// whose id waits in the batch has the batch stored first (see isPending), so that it finds its id stored.
class EmployeeBatches
{
public:
    EmployeeBatches(TDM &dm, OperatorInterface &op) : m_dm(dm), m_op(op), m_server(dm.kind() == DbKind::PostgreSQL) {}

    // The stored ids, the terminals and the rights held, read once for the file.
    bool readStored()
    {
        QSqlQuery q(m_dm.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select Userid from Userinfo")))
            return false;
        while (q.next())
            m_stored.insert(q.value(0).toString());
        if (!q.exec(QStringLiteral("select clientnumber from fingerclient")))
            return false;
        while (q.next())
            m_terminals.insert(q.value(0).toInt());
        if (!q.exec(QStringLiteral("select userid, clientnumber from userpower")))
            return false;
        while (q.next())
            m_held[q.value(0).toString()].insert(q.value(1).toInt());
        return true;
    }

    bool isStored(const QString &id) const { return m_stored.contains(id); }
    bool isPending(const QString &id) const { return m_pendingIds.contains(id); }
    int succeeded() const { return m_succeeded; }

    void add(SheetEmployee employee)
    {
        m_pendingIds.insert(employee.id);
        m_pending.push_back(std::move(employee));
        if (m_pending.size() >= m_batchRows)
            flush();
    }

    void flush()
    {
        QList<const SheetEmployee *> inserts, updates, stored;
        for (const SheetEmployee &e : std::as_const(m_pending))
            (e.existing ? updates : inserts) << &e;
        for (const auto *rows : {&inserts, &updates}) {
            const Statement which = rows == &inserts ? Statement::Insert : Statement::Update;
            const auto bind = [](const SheetEmployee *e, QSqlQuery &q, int &at) {
                q.bindValue(at++, e->id);
                for (const QVariant &v : e->values)
                    q.bindValue(at++, v);
            };
            const QList<const SheetEmployee *> refused = storeAll(which, *rows, bind);
            for (const SheetEmployee *e : refused)
                m_op.ProgressLine(StoreFailedLine(e->existing, e->id, e->name));
            for (const SheetEmployee *e : *rows)
                if (!refused.contains(e)) {
                    stored << e;
                    m_stored.insert(e->id);
                }
        }
        m_succeeded += int(stored.size());
        grantRights(stored);
        m_pending.clear();
        m_pendingIds.clear();
    }

private:
    enum class Statement { Insert, Update, Right };

    // The rights of the stored rows to terminals that exist and that they do not hold yet, after the
    // rows: a right the database refuses leaves the employee stored and the others' rights granted.
    void grantRights(const QList<const SheetEmployee *> &stored)
    {
        struct Right
        {
            const SheetEmployee *employee;
            int terminal;
        };
        QList<Right> rights;
        for (const SheetEmployee *e : stored) {
            const QList<int> wanted = ParseIdList(e->terminals);
            if (wanted.isEmpty())
                continue;
            QSet<int> &held = m_held[e->id];
            for (int number : wanted)
                if (m_terminals.contains(number) && !held.contains(number)) {
                    held.insert(number);
                    rights.push_back({e, number});
                }
        }
        const auto bind = [](const Right &r, QSqlQuery &q, int &at) {
            q.bindValue(at++, r.employee->id);
            q.bindValue(at++, r.terminal);
        };
        if (rights.isEmpty() || store(Statement::Right, rights, bind))
            return;
        // Row by row would give each right a savepoint of its own; the employee's rights go together.
        for (qsizetype from = 0; from < rights.size();) {
            qsizetype to = from;
            while (to < rights.size() && rights[to].employee == rights[from].employee)
                ++to;
            if (!store(Statement::Right, rights.mid(from, to - from), bind))
                for (qsizetype i = from; i < to; ++i)
                    m_held[rights[i].employee->id].remove(rights[i].terminal);
            from = to;
        }
    }

    // Stores the rows in one statement; when the database refuses it, row by row. Returns the refused rows.
    template <typename Bind>
    QList<const SheetEmployee *> storeAll(Statement which, const QList<const SheetEmployee *> &rows, const Bind &bind)
    {
        QList<const SheetEmployee *> refused;
        if (rows.isEmpty() || store(which, rows, bind))
            return refused;
        for (const SheetEmployee *row : rows)
            if (!store(which, QList<const SheetEmployee *>{row}, bind))
                refused << row;
        return refused;
    }

    // One statement for the rows, in a savepoint; whether the database took it.
    template <typename Row, typename Bind> bool store(Statement which, const QList<Row> &rows, const Bind &bind)
    {
        QSqlQuery &q = statement(which, int(rows.size()));
        int at = 0;
        for (const Row &row : rows)
            bind(row, q, at);
        ImportStep step(m_dm);
        if (!q.exec())
            return false;
        step.keep();
        return true;
    }

    // The statement for a number of rows, prepared once for the file. The server takes the values of a
    // list of rows as text: they are cast to their columns' types where no column gives it.
    QSqlQuery &statement(Statement which, int rows)
    {
        const auto key = qMakePair(int(which), rows);
        auto found = m_statements.find(key);
        if (found != m_statements.end())
            return *found;
        const auto typed = [this](const char *type) {
            return m_server ? QStringLiteral("cast(? as %1)").arg(QLatin1String(type)) : QStringLiteral("?");
        };
        QString row, sql;
        switch (which) {
        case Statement::Insert:
        case Statement::Update:
            row = QStringLiteral("(?, ?, ?, ?, %1, ?, ?, %2, %2, ?, ?, %3)")
                      .arg(typed("integer"), typed("timestamp"), typed("bytea"));
            break;
        case Statement::Right: row = QStringLiteral("(?, %1, 0)").arg(typed("integer")); break;
        }
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << row;
        switch (which) {
        case Statement::Insert:
            sql = QStringLiteral("insert into Userinfo(Userid, UserCode, Cardnum, Name, Deptid, Sex, Duty, Birthday, "
                                 "EmployDate, Telephone, Address, OtherInfo, IsAtt, Isovertime, Isrest) select v.*, 1, 1, 1 "
                                 "from (values %1) as v");
            break;
        case Statement::Update:
            sql = QStringLiteral("update Userinfo set UserCode = v.column2, Cardnum = v.column3, Name = v.column4, "
                                 "Deptid = v.column5, Sex = v.column6, Duty = v.column7, Birthday = v.column8, "
                                 "EmployDate = v.column9, Telephone = v.column10, Address = v.column11, "
                                 "OtherInfo = coalesce(v.column12, Userinfo.OtherInfo) "
                                 "from (values %1) as v where Userinfo.Userid = v.column1");
            break;
        case Statement::Right: sql = QStringLiteral("insert into userpower(userid, clientnumber, powerflag) values %1"); break;
        }
        QSqlQuery q(m_dm.database());
        q.prepare(sql.arg(values.join(QStringLiteral(", "))));
        return *m_statements.insert(key, q);
    }

    TDM &m_dm;
    OperatorInterface &m_op;
    const bool m_server;
    // The server gains from long batches (fewer round trips); the embedded database binds a long
    // statement's values more slowly than short ones and is fastest at about fifty rows.
    const qsizetype m_batchRows = m_server ? 200 : 50;
    QList<SheetEmployee> m_pending;
    QSet<QString> m_pendingIds, m_stored;
    QSet<int> m_terminals;
    QHash<QString, QSet<int>> m_held;
    QHash<QPair<int, int>, QSqlQuery> m_statements;
    int m_succeeded = 0;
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
    bool stopped = false;
    // The file goes in as one transaction: a commit for every row made an import take milliseconds a
    // row. The rows stored before the operator stops stay, as they did with a commit each.
    QSqlDatabase db = dm.database();
    const bool inTransaction = db.transaction();
    EmployeeBatches batches(dm, op);
    if (!batches.readStored()) {
        op.ProgressLine(ErrorExcelText());
        stopped = true;
    }
    for (int row = 1; !stopped && row <= lastRow; ++row) {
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

        // An id that waits in the batch is stored first, so that this row finds it as it was left.
        if (batches.isPending(id))
            batches.flush();
        const bool existing = batches.isStored(id);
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
            op.ProgressLine(StoreFailedLine(existing, id, name));
            op.StepProgress();
            continue;
        }

        // The rights follow the stored row, never a row that was refused; a right the database refuses
        // leaves the row stored.
        batches.add(
            {id, name, cell(ColTerminals), existing,
             QVariantList{cell(ColCode).isEmpty() ? id : cell(ColCode), cell(ColCard), name, departments.value(cell(ColDept), 1),
                          cell(ColSex), cell(ColDuty), DateOrNull(SheetDate(sheet, row, ColBirthday)),
                          DateOrNull(SheetDate(sheet, row, ColEmployDate)), cell(ColTelephone), cell(ColAddress),
                          anyCustom ? QVariant(otherInfo) : QVariant(QMetaType(QMetaType::QByteArray))}});
        op.StepProgress();
    }
    // The rows read before the operator stopped are stored as well.
    batches.flush();
    outcome.succeeded = batches.succeeded();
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
