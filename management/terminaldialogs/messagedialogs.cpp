/*
 * Runs the message dialog and the two status-switch dialogs against the connected terminal and
 * tells the operator the outcome. The messages live in the shared table DM->MemMessage: reading
 * refills it from the terminal, and deleting takes out rows only after the terminal accepted. Both
 * status-switch dialogs go through ExchangeStatusSwitch, which puts the chosen entry into the
 * values, runs the device call it was handed and picks the text for a read or a write.
 */
#include "management/terminaldialogs/messagedialogs.h"

#include "attendance/rules.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "devicecomm/devicestate.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTerminalMessages, "stlx.terminalmessages")

namespace {

// Closing and reopening leaves the list empty for a new read; the index is chosen again after each
// reopening.
void ResetMessages()
{
    TMemTable &messages = DM->MemMessage;
    messages.close();
    messages.open();
    messages.setIndexName(QStringLiteral("PrimaryKey"));
}

// Success is shown with the Information picture; a failure gets the same one unless the caller
// passes another, as DeleteSelected does.
void TellOutcome(OperatorInterface &op, bool ok, const char *okKey, const char *okText, const char *failKey, const char *failText,
                 InfoPicture failPicture = InfoPicture::Information)
{
    op.Inform(MsgBoxCaption, ok ? MessageText(okKey, okText) : MessageText(failKey, failText),
              ok ? InfoPicture::Information : failPicture);
}

} // namespace

TMessageDialog::TMessageDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

TMessageDialog::~TMessageDialog()
{
    DM->MemMessage.close();
}

QStringList TMessageDialog::KindItems()
{
    return {QString::fromUtf8("私人消息"), QString::fromUtf8("公共消息")};
}

// Add sends E_Userid and never looks at E_Flag, so the "0" written here is what makes a message
// public.
void TMessageDialog::SetKind(int index)
{
    E_Flag = index;
    useridEnabled = index == 0;
    if (index != 0)
        E_Userid = QStringLiteral("0");
}

// A query that cannot be opened also counts as no such employee, so Add then refuses the id.
bool TMessageDialog::EmployeeExists(const QString &userid) const
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select Userid from Userinfo where Userid=:id"));
    q.setParam(QStringLiteral("id"), userid);
    return q.open() && !q.isEmpty();
}

void TMessageDialog::Step(int done, int total) const
{
    if (progress)
        progress(done, total);
}

TMessageDialog::Focus TMessageDialog::Add()
{
    if (E_Userid.isEmpty() || E_Text.isEmpty()) {
        m_op.Inform(MsgBoxCaption, MessageText("Msg142", "消息资料输入不完整！"));
        return E_Userid.isEmpty() ? Focus::Userid : Focus::Text;
    }
    // Id 0 stands for everybody and has no employee to look up, so it skips the check.
    if (E_Userid != QLatin1String("0") && !EmployeeExists(E_Userid)) {
        m_op.Inform(MsgBoxCaption, MessageText("Msg115", "输入的人员编号不存在，请检查！"));
        return Focus::Userid;
    }
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    const bool ok = AddDeviceMessage(DeviceSession(), m_label, TFrmMessageValues{E_Userid, S_Date, E_Date, E_Text});
    TellOutcome(m_op, ok, "Msg141", "增加消息成功！", "Msg140", "增加消息失败！");
    // None means only that the input was not refused; it is returned after a failed send as well.
    return Focus::None;
}

bool TMessageDialog::Read()
{
    // The list is emptied before the terminal is asked, so a failed read leaves it empty rather
    // than showing old messages.
    ResetMessages();
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    if (!ReadMessageHeads(DeviceSession(), m_label)) {
        m_op.Inform(MsgBoxCaption, MessageText("Msg103", "读取消息索引失败"), InfoPicture::Failure);
        return false;
    }
    TMemTable &messages = DM->MemMessage;
    // The ids are gathered first because the loop below moves the table's current row with locate
    // and posts changes, which would upset a walk with next().
    QList<int> ids;
    for (messages.first(); !messages.eof(); messages.next())
        ids << messages.fieldByName(QStringLiteral("Message_id")).asInteger();
    Step(0, ids.size());
    for (int k = 0; k < ids.size(); ++k) {
        ProcessMessages();
        const std::optional<QString> text = ReadDeviceMessage(DeviceSession(), m_label, ids[k]);
        // A message whose text cannot be read keeps its row with the head alone, and the loop goes
        // on; Read still returns true.
        if (text && messages.locate(QStringLiteral("Message_id"), {ids[k]})) {
            QString name, dept;
            const QString code = messages.fieldByName(QStringLiteral("Ucode")).asString();
            // For a public message, code "0", name and department stay empty. They are written all
            // the same.
            if (code != QLatin1String("0")) {
                TQuery q(DM);
                // The left join keeps an employee whose department is missing from Dept; an inner
                // join would lose the name too.
                q.setSql(QStringLiteral("select u.Userid, u.Name, u.Deptid, d.DeptName from Userinfo u "
                                        "left join Dept d on u.Deptid=d.Deptid where u.Userid=:id"));
                q.setParam(QStringLiteral("id"), code);
                if (q.open() && q.recordCount() == 1) {
                    name = q.fieldByName(QStringLiteral("Name")).asString();
                    dept = q.fieldByName(QStringLiteral("DeptName")).asString();
                }
            }
            messages.setValue(QStringLiteral("Message_Text"), *text);
            messages.setValue(QStringLiteral("Uname"), name);
            messages.setValue(QStringLiteral("Udept"), dept);
            messages.post();
        }
        Step(k + 1, ids.size());
    }
    return true;
}

bool TMessageDialog::DeleteSelected(const QList<int> &messageIds)
{
    // An empty selection ends here before the operator is asked anything.
    if (messageIds.isEmpty() || !m_op.Confirm(SureBoxCaption, MessageText("Msg145", " 确定要删除选中的消息吗？")))
        return false;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    TMemTable &messages = DM->MemMessage;
    bool ok = true;
    Step(0, messageIds.size());
    for (int k = 0; k < messageIds.size(); ++k) {
        ProcessMessages();
        // The first refusal stops the run. With ids 3, 5 and 9 and a refusal at 5, row 3 is gone,
        // 5 and 9 stay, the gauge remains at 1 of 3 and the result is false.
        if (!DeleteDeviceMessage(DeviceSession(), m_label, messageIds[k])) {
            ok = false;
            break;
        }
        // Gone on the terminal, so gone from the list, whatever the later ones do.
        if (messages.isOpen() && messages.locate(QStringLiteral("Message_id"), {messageIds[k]}))
            messages.deleteRecord();
        Step(k + 1, messageIds.size());
    }
    TellOutcome(m_op, ok, "Msg147", "删除消息完成！", "Msg146", "删除消息失败！", InfoPicture::Failure);
    return ok;
}

bool TMessageDialog::DeleteAll()
{
    if (!m_op.Confirm(SureBoxCaption, MessageText("Msg148", " 确定要删除所有的消息吗？")))
        return false;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    // One request covers all messages: 255 goes in the place of a single message's id, so no
    // progress is reported.
    const bool ok = DeleteDeviceMessage(DeviceSession(), m_label, 255);
    // A refused delete leaves the terminal's messages where they are, so the list stays.
    if (ok)
        ResetMessages();
    TellOutcome(m_op, ok, "Msg147", "删除消息完成！", "Msg146", "删除消息失败！");
    return ok;
}

namespace {

enum class SwitchExchange { Read, Write };

// One read or write of a status-switch entry: nothing is sent without a chosen entry; the chosen entry
// goes with the values and the outcome is told.
template <class Values, class Exchange>
bool ExchangeStatusSwitch(OperatorInterface &op, int entry, Values &values, SwitchExchange kind, Exchange exchange)
{
    if (entry < 0)
        return false;
    // Must be set before exchange runs: the callers' lambdas hand this same values object to the
    // device call.
    values.C_sn = entry;
    TDeviceOperatorScope scope(DeviceSession(), op);
    const bool ok = exchange();
    if (kind == SwitchExchange::Read)
        TellOutcome(op, ok, "Msg175", "获取考勤状态切换设置成功", "Msg174", "获取考勤状态切换设置失败");
    else
        TellOutcome(op, ok, "Msg173", "设置考勤状态切换成功", "Msg172", "设置考勤状态切换失败");
    return ok;
}

} // namespace

QStringList StatusSwitchStateItems()
{
    QStringList items;
    // The position in the list is the state number, so the order must stay that of StatusTexts,
    // which needs at least eight entries.
    for (int k = 0; k < 8; ++k)
        items << StatusTexts[static_cast<std::size_t>(k)].Text;
    return items;
}

TStatusSwitchDialog::TStatusSwitchDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

bool TStatusSwitchDialog::Get()
{
    return ExchangeStatusSwitch(m_op, C_sn, values, SwitchExchange::Read,
                                [this] { return ReadStatusSwitch(DeviceSession(), m_label, values); });
}

bool TStatusSwitchDialog::Set()
{
    // Without a state nothing is sent and no message appears; the missing entry is caught later in
    // ExchangeStatusSwitch.
    if (values.C_Status < 0)
        return false;
    return ExchangeStatusSwitch(m_op, C_sn, values, SwitchExchange::Write,
                                [this] { return WriteStatusSwitch(DeviceSession(), m_label, values); });
}

TWeekStatusSwitchDialog::TWeekStatusSwitchDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

QStringList TWeekStatusSwitchDialog::WeekdayItems()
{
    // The position is the C_sn sent to the terminal, starting with Sunday as 0. QDate::dayOfWeek()
    // counts Monday as 1 and Sunday as 7, so it matches only after % 7.
    return {QString::fromUtf8("星期日"), QString::fromUtf8("星期一"), QString::fromUtf8("星期二"), QString::fromUtf8("星期三"),
            QString::fromUtf8("星期四"), QString::fromUtf8("星期五"), QString::fromUtf8("星期六")};
}

bool TWeekStatusSwitchDialog::Get()
{
    return ExchangeStatusSwitch(m_op, C_sn, values, SwitchExchange::Read,
                                [this] { return ReadStatusSwitchWeek(DeviceSession(), m_label, values); });
}

bool TWeekStatusSwitchDialog::Set()
{
    return ExchangeStatusSwitch(m_op, C_sn, values, SwitchExchange::Write,
                                [this] { return WriteStatusSwitchWeek(DeviceSession(), m_label, values); });
}
