#include "settings/wizard/employeesstep.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "management/personnel/employeesheet.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"
#include "platform/workbookfiles.h"
#include "core/login/pageaction.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool Exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

TFrmYGset::TFrmYGset(TDM &dm, OperatorInterface &op, const TWizardContext &context) : m_dm(dm), m_op(op), m_context(context)
{
}

void TFrmYGset::inReturn()
{
    psr->canNext = true;
}

QString TFrmYGset::TemplatePath() const
{
    return FindPathIgnoringCase(AppDir(), QStringLiteral("ACMode/") + m_context.WizardLanguage + QStringLiteral(".xlsx"));
}

bool TFrmYGset::SaveTemplate()
{
    const QString chosen =
        m_op.ChooseSaveFile(QString(), WorkbookDialogFilter(QStringLiteral("*.xls|*.xls"), WorkbookDialog::Save));
    if (chosen.isEmpty())
        return false;
    const QString target = WorkbookSaveName(chosen);
    // QFile::copy never replaces an existing file.
    if (!QFile::copy(TemplatePath(), target)) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg241", "保存失败"), InfoPicture::Information);
        return false;
    }
    downpath = target;
    // The language file's text ends before the path ("Saved as:"): a blank keeps the two apart.
    m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg240", "成功保存到") + QLatin1Char(' ') + target,
                InfoPicture::Information);
    return true;
}

void TFrmYGset::progress(const QString &line)
{
    resultLine = line;
    if (onProgress)
        onProgress(line);
}

TFrmYGset::ImportEnd TFrmYGset::Import()
{
    psr->canNext = false;
    psr->errStr = MessageSectionText("Msg235", "正在导入员工数据");
    const QString filter =
        WorkbookDialogFilter(ResourceText("Opendialog1.Filter3", "Excel 文件 (*.xls)|*.xls"), WorkbookDialog::Open);
    const QString path = m_op.ChooseOpenFile(QString(), filter);
    if (path.isEmpty()
        || !m_op.Confirm(
            SureBoxCaption,
            ResourceText("ImportUserProcess1", "导入人员资料前，需要保证部门资料已建立完善！\r\n确定要继续导入人员资料吗？"))) {
        psr->canNext = true;
        return ImportEnd::Cancelled;
    }
    return ImportSheet(path);
}

TFrmYGset::ImportEnd TFrmYGset::ImportSheet(const QString &path)
{
    psr->canNext = false;
    psr->errStr = MessageSectionText("Msg235", "正在导入员工数据");
    m_stored = 0;
    m_wrong = 0;
    const TEmployeeRows rows = ReadEmployeeRows(path, SheetColumns);
    if (!rows.ok) {
        m_op.Inform(m_context.WizardCaption,
                    ResourceText("ErrorExcel", "不能正确操作Excel文件。可能是该文件已被其他程序打开,或系统错误！"),
                    InfoPicture::Information);
        return ImportEnd::Unreadable;
    }

    QSqlQuery q(m_dm.database());
    QHash<QString, int> departments;
    int headCompany = 1;
    if (q.exec(QStringLiteral("select Deptid, DeptName, SupDeptid from Dept order by Deptid"))) {
        bool headFound = false;
        while (q.next()) {
            if (!departments.contains(q.value(1).toString()))
                departments.insert(q.value(1).toString(), q.value(0).toInt());
            if (!headFound && q.value(2).toInt() == 0) {
                headFound = true;
                headCompany = q.value(0).toInt();
            }
        }
    }

    BusyFlag = true;
    for (int row = 1; row <= rows.lastRow; ++row) {
        ProcessMessages();
        if (!BusyFlag)
            break;
        const auto cell = [&](int c) { return rows.sheet.Cell(row, c).trimmed(); };
        const QString typedId = cell(ColId);
        QString id = typedId;
        bool existing = false;
        if (Exec(q, QStringLiteral("select Userid from Userinfo where lower(Userid) = lower(?)"), {typedId}) && q.next()) {
            existing = true;
            id = q.value(0).toString();
        }
        // New employees follow the suite's id rule, so the terminals can take every one stored here.
        if (!existing && !ValidEmployeeId(typedId)) {
            ++m_wrong;
            progress(QString::number(row) + MessageSectionText("Msg243", "行员工正在导入;"));
            continue;
        }
        const QVariantList values = {
            cell(ColCode).isEmpty() ? id : cell(ColCode),
            cell(ColCard),
            cell(ColName).isEmpty() ? id : cell(ColName),
            departments.value(cell(ColDept), headCompany),
            cell(ColSex),
            cell(ColDuty),
            DateOrNull(SheetDate(rows.sheet, row, ColBirthday)),
            DateOrNull(SheetDate(rows.sheet, row, ColEmployDate)),
            cell(ColTelephone),
            cell(ColAddress),
            id,
        };
        const bool ok =
            existing
                ? Exec(q,
                       QStringLiteral("update Userinfo set UserCode=?, Cardnum=?, Name=?, Deptid=?, Sex=?, Duty=?, Birthday=?, "
                                      "EmployDate=?, Telephone=?, Address=? where Userid=?"),
                       values)
                : Exec(
                    q,
                    QStringLiteral("insert into Userinfo(UserCode, Cardnum, Name, Deptid, Sex, Duty, Birthday, EmployDate, "
                                   "Telephone, Address, Userid, IsAtt, Isovertime, Isrest) values(?,?,?,?,?,?,?,?,?,?,?,1,1,1)"),
                    values);
        ok ? ++m_stored : ++m_wrong;
        progress(QString::number(row) + MessageSectionText("Msg243", "行员工正在导入;"));
    }
    BusyFlag = false;
    progress(MessageSectionText("Msg242", "导入结果:") + QString::number(m_stored)
             + MessageSectionText("Msg236", "个员工成功导入,") + QString::number(m_wrong)
             + MessageSectionText("Msg237", "个员工信息有误!"));
    psr->canNext = true;
    return ImportEnd::Imported;
}
