/*
 * Drives a wizard page that finds terminals by a UDP search, changes the network settings of a
 * found one and stores terminals in FingerClient. A search answer reaches the database in two
 * moves: B_AddClick copies the selected row into the terminal fields, and btnS_OKClick checks
 * those fields, copied or typed, and inserts them. The set-up path is alike, with B_SetClick
 * filling setup and btn1Click sending it to the selected row's MAC. Both paths address rows by
 * their index in m_search, so a new search changes what an index means.
 */
#include "settings/wizard/terminalsstep.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "devicecomm/terminalrow.h"
#include "core/login/pageaction.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTerminalsStep, "stlx.wizard.terminals")

namespace {

constexpr int MachineType = 2011;
// Goes into Baudrate for a terminal that dials in; a server-mode or face terminal gets null there.
constexpr int BaudrateOfNetworkClient = 5;

// A whole number the integer columns of FingerClient take.
std::optional<int> ColumnNumber(const QString &text)
{
    // Blanks around the number are dropped, so " 12 " gives 12, while an empty text, "12a" or a
    // value beyond the range of int gives nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// dm, op and context are kept by reference and must outlive the step.
TFrmSBset::TFrmSBset(TDM &dm, OperatorInterface &op, const TWizardContext &context, const TUdpSearchSettings &settings)
    : m_dm(dm), m_op(op), m_context(context), m_search(op, settings)
{
    // The wizard's "no terminal selected" box has a caption of its own.
    m_search.boxCaption = QStringLiteral("Message");
}

void TFrmSBset::inReturn()
{
    psr->canNext = true;
}

void TFrmSBset::outReturn()
{
    m_search.Deactivate();
    psr->canNext = true;
}

bool TFrmSBset::B_SelClick()
{
    QString error;
    if (m_search.Search(&error))
        return true;
    m_op.Inform(m_context.WizardCaption,
                FormatText(MessageSectionText("UdpSearchNotSent", "The search could not be sent: %s"), {error}),
                InfoPicture::Failure);
    return false;
}

bool TFrmSBset::B_SetClick(int selectedRow)
{
    // The wizard offers server and client only: a terminal in DDNS mode is shown as a client.
    auto fields = m_search.BeginSetup(selectedRow, false);
    if (!fields)
        return false;
    // Both are saved into the new fields before the struct is replaced as a whole; otherwise the
    // assignment below would lose what the operator typed.
    fields->Edit1 = setup.Edit1;
    fields->Edit2 = setup.Edit2;
    setup = *fields;
    return true;
}

bool TFrmSBset::btn1Click(int selectedRow)
{
    const QList<TFoundTerminal> &rows = m_search.rows();
    // Has to come before rows is indexed for the MAC, since no selection arrives as -1.
    if (selectedRow < 0 || selectedRow >= rows.size())
        return false;
    const auto info = DeviceInfoFromSetupFields(setup, rows[selectedRow].mac);
    return info && m_search.SetDeviceInfo(*info);
}

bool TFrmSBset::B_AddClick(int selectedRow)
{
    const auto found = m_search.AddTerminal(selectedRow);
    if (!found)
        return false;
    // With 4 as the highest number and machine number 7 the fields become 5, 7 and the name 7. If
    // the table cannot be read, both numbers fall back to 1.
    const auto next = NextClientNumber(m_dm);
    terminal.E_ID = next ? QString::number(*next) : QStringLiteral("1");
    terminal.E_SID = next ? found->machineNumber : QStringLiteral("1");
    terminal.E_Name = terminal.E_SID;
    terminal.E_ZT = terminal.E_BS = terminal.E_Type = 0;
    terminal.E_IP = found->ip;
    return true;
}

// The insert is the dividing line. Before it, a failure is told to the operator and nothing is
// stored; after it the terminal exists, so a failed grant or failed rights are logged and the
// result is still Added.
TWizardAddOutcome TFrmSBset::btnS_OKClick()
{
    const TWizardTerminal &t = terminal;
    // Tests the raw text, so a number field holding just blanks passes here and is turned away by
    // ColumnNumber below.
    if (t.E_ID.isEmpty() || t.E_SID.isEmpty() || t.E_Name.isEmpty()) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg230", "终端信息输入不完整！"), InfoPicture::Information);
        return TWizardAddOutcome::Incomplete;
    }
    const auto number = ColumnNumber(t.E_ID);
    const auto machine = ColumnNumber(t.E_SID);
    if (!number || !machine) {
        TellNotANumber(m_op, number ? t.E_SID : t.E_ID);
        return TWizardAddOutcome::NotANumber;
    }
    QString error;
    TQuery used(&m_dm);
    // Either match refuses the terminal: with number 3 and machine 7 stored, both 3 with 8 and 4
    // with 7 count as taken. A count without grouping returns one row even from an empty table, so
    // field(0) needs no isEmpty check.
    if (!OpenQuery(used, QStringLiteral("select count(*) from FingerClient where Clientid = :sid or ClientNumber = :n"),
                   {{QStringLiteral("sid"), *machine}, {QStringLiteral("n"), *number}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TWizardAddOutcome::Failed;
    }
    if (used.field(0).asInteger() > 0) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg231", "机器编号或机器序号已经存在！"),
                    InfoPicture::Information);
        return TWizardAddOutcome::Exists;
    }

    // A face terminal is reached another way: it gets no link columns.
    const bool linked = t.E_Type == 0;
    const auto nullInt = QVariant(QMetaType::fromType<int>());
    // The three link columns go together: server mode stores its link mode and E_IP with a null
    // baud rate, client mode its link mode and baud value with a null address, and a face terminal
    // null in all three, whatever serverMode and E_IP hold.
    const QVariantMap row = {
        {QStringLiteral("n"), *number},
        {QStringLiteral("sid"), *machine},
        {QStringLiteral("name"), t.E_Name},
        {QStringLiteral("rs"), t.E_ZT},
        {QStringLiteral("flag"), t.E_BS},
        {QStringLiteral("floor"), t.groupId},
        {QStringLiteral("mt"), MachineType},
        {QStringLiteral("dt"), t.E_Type},
        {QStringLiteral("lm"), linked ? QVariant(t.serverMode ? LinkModeNetworkServer : LinkModeNetworkClient) : nullInt},
        {QStringLiteral("ip"), linked && t.serverMode ? QVariant(t.E_IP) : QVariant(QMetaType::fromType<QString>())},
        {QStringLiteral("baud"), linked && !t.serverMode ? QVariant(BaudrateOfNetworkClient) : nullInt},
    };
    if (!RunStatement(
            m_dm,
            QStringLiteral("insert into FingerClient (ClientNumber, Clientid, ClientName, RecStatus, deviceflag, FloorID,"
                           " MachineType, DeviceType, LinkMode, IPaddress, Baudrate)"
                           " values (:n, :sid, :name, :rs, :flag, :floor, :mt, :dt, :lm, :ip, :baud)"),
            row, &error)) {
        TellDatabaseFailure(m_op, error);
        return TWizardAddOutcome::Failed;
    }

    // The operator the database was set up with may work with the terminal, whatever id the database
    // gave him. Nobody has logged in yet, so this is the one grant there is to give.
    TQuery admin(&m_dm);
    // min over an empty OPInfo still gives one row, holding null, hence the isNull test. In that
    // case error stays empty and the step goes on with neither grant nor warning.
    if (OpenQuery(admin, QStringLiteral("select min(OPID) from OPInfo"), {}, &error) && !admin.isEmpty()
        && !admin.field(0).isNull()) {
        const QVariantMap grant = {{QStringLiteral("op"), admin.field(0).asInteger()}, {QStringLiteral("n"), *number}};
        // A grant already present for this pair is left alone by the not exists condition, so none
        // is doubled.
        if (!RunStatement(
                m_dm,
                QStringLiteral(
                    "insert into OpClient (OPid, ClientNumber) select cast(:op as integer), cast(:n as integer) where not exists"
                    " (select 1 from OpClient where OPid = :op and ClientNumber = :n)"),
                grant, &error))
            qCWarning(lcTerminalsStep) << "the default operator was not granted the terminal:" << error;
    } else if (!error.isEmpty()) {
        qCWarning(lcTerminalsStep) << "the default operator was not found:" << error;
    }

    if (m_op.Confirm(m_context.WizardCaption, MessageSectionText("Msg232", "增加终端成功,是否要设置所有人员对该终端有权限？"))) {
        // Rights of an earlier terminal with this number are kept; every other employee gets group 0.
        if (!RunStatement(
                m_dm,
                QStringLiteral("insert into UserPower (Userid, ClientNumber, PowerFlag) select Userid, cast(:n as integer), 0"
                               " from Userinfo where Userid not in"
                               " (select Userid from UserPower where ClientNumber = :n)"),
                {{QStringLiteral("n"), *number}}, &error))
            qCWarning(lcTerminalsStep) << "the employees' rights on the terminal were not stored:" << error;
    }
    return TWizardAddOutcome::Added;
}
