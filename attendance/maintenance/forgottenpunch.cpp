/*
 * Supplies the choices for entering a missed check-in by hand and stores the result. Add checks
 * the operator's right, the employee and an existing record, then writes the check-in and its log
 * entry in one transaction. The list methods and Add depend on each other: a state's position in
 * its list is the number stored, and a work code is read back from its item text.
 */
#include "attendance/maintenance/forgottenpunch.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "devicecomm/checkinstore.h"

namespace {
constexpr int MostStates = 8;
}

TForgottenPunch::TForgottenPunch(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TForgottenPunch::EmployeeItems(const QString &deptIds)
{
    return DepartmentEmployeeItems(m_dm, deptIds, false);
}

// Stops at the first state that is empty or named by its own number. Skipping such a state instead
// would shift the later ones, and Add stores the list index as CheckType.
QStringList TForgottenPunch::StateItems(const std::array<TStatusText, 16> &states)
{
    QStringList items;
    for (int i = 0; i < MostStates; ++i) {
        const QString &text = states[size_t(i)].Text;
        if (text.isEmpty() || text == QString::number(i))
            break;
        items << text;
    }
    return items;
}

QStringList TForgottenPunch::WorkCodeItems()
{
    // The bare "0" means no work code. It is there even when the query fails.
    QStringList items{QStringLiteral("0")};
    TQuery q(&m_dm);
    if (OpenQuery(q, QStringLiteral("select Workid, WorkName from WorkCode order by Workid"), {}))
        for (q.first(); !q.eof(); q.next())
            items << EmployeeItemText(q.fieldByName(QStringLiteral("Workid")).asString(),
                                      q.fieldByName(QStringLiteral("WorkName")).asString());
    return items;
}

TActionOutcome TForgottenPunch::Add(const TForgottenPunchEditors &editors)
{
    if (!MayRunPageAction(MaintenanceItem::ForgottenPunch, m_user, m_op))
        return TActionOutcome::Refused;
    const QString userId = UserIdOfEmployeeItem(editors.employeeItem).trimmed();
    if (userId.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("SelectUser", "请选择要进行 “忘签到/签退处理” 的员工！"),
                    InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    // Duplicates and failed writes show the same message; only the returned outcome tells them
    // apart.
    const auto refuse = [this](TActionOutcome outcome) {
        m_op.Inform(MsgBoxCaption, ResourceText("AddError", "增加记录失败，可能是该记录已经存在！"), InfoPicture::Failure);
        return outcome;
    };
    CheckinRow row;
    row.Userid = userId;
    row.CheckTime = WallClockText(editors.date, editors.time);
    row.CheckType = editors.stateIndex;
    // An item made by EmployeeItemText is cut back to its id, and an id that is no number becomes
    // 0.
    row.WorkType = editors.workCodeItem == QLatin1String("0") ? 0 : UserIdOfEmployeeItem(editors.workCodeItem).toInt();
    row.OpenDoorFlag = false;
    row.Mask = 2;
    // This early check spares a transaction, but StoreCheckin can still report a duplicate, which
    // is handled below.
    if (CheckRecordExists(row.Userid, row.CheckTime))
        return refuse(TActionOutcome::Refused);

    TSettingsTransaction transaction(m_dm);
    if (!transaction.begin())
        return refuse(TActionOutcome::Failed);
    const CheckinStoreResult stored = StoreCheckin(row);
    if (stored == CheckinStoreResult::Duplicate)
        return refuse(TActionOutcome::Refused);
    TCheckLogEntry entry;
    entry.Userid = row.Userid;
    entry.Checktime = row.CheckTime;
    entry.Checktype = row.CheckType;
    entry.OPFlag = TCheckLogEntry::Added;
    entry.Whys = ForgottenPunchReason();
    entry.OPname = m_user.Name;
    // The order matters: the log entry is written only for a stored check-in, and the commit comes
    // only after both.
    if (stored != CheckinStoreResult::Stored || !AppendCheckLog(m_dm, entry) || !transaction.commit())
        return refuse(TActionOutcome::Failed);
    m_op.Inform(MsgBoxCaption, ResourceText("AddOK", "增加记录成功！"), InfoPicture::Information);
    return TActionOutcome::Done;
}
