/*
 * Edits the terminal's 27-byte network block and gathers the figures of the information dialog.
 * Fill keeps the block as reported and spreads it over the editors; ModeChanged ticks the boxes a
 * working mode needs and may ask the terminal for more; Save copies the kept block, overwrites the
 * ticked fields and sends it. The byte offsets in Fill, Save and TUnitInfoDialog::Get describe the
 * same layout and must stay equal. Wi-Fi data and the service address lie outside the block and
 * have their own requests.
 */
#include "management/terminaldialogs/networkdialogs.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/settingswrappers.h"
#include "management/terminaldialogs/terminalinput.h"
#include "management/terminaldialogs/terminallabels.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcNetworkDialog, "stlx.networkdialog")

namespace {

// Reads four bytes, so at may be 23 at most in the 27-byte block.
QString Dotted(const std::array<std::uint8_t, 27> &b, int at)
{
    return QString::asprintf("%d.%d.%d.%d", b[at], b[at + 1], b[at + 2], b[at + 3]);
}

// Each octet gets two lowercase digits, so 10 becomes 0a. Fill turns the text to upper case, while
// the information dialog shows it as it is.
QString MacText(const std::array<std::uint8_t, 27> &b, int at)
{
    return QString::asprintf("%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", b[at], b[at + 1], b[at + 2], b[at + 3], b[at + 4], b[at + 5]);
}

} // namespace

TNetworkDialog::TNetworkDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

QStringList TNetworkDialog::ModeItems()
{
    // The position in this list is the mode number that goes into byte 25. With the two translated
    // items at 0 and 1, Client+DDNS is 2 and Client+DHCP+DNS is 9; another order would send
    // another mode and no longer fit the branches of ModeChanged.
    QStringList items = TranslatedItems(QStringLiteral("FrmNetinfo"), QStringLiteral("CB6_Flag.Items.Text"),
                                        {QString::fromUtf8("服务器"), QString::fromUtf8("客户端")});
    items << MessageText("Msg253", "Client+DDNS") << MessageText("Msg255", "Client+WIFI") << MessageText("Msg271", "Client+WIFI")
          << MessageText("Msg272", "Server+WIFI") << MessageText("Msg273", "Client+WIFI+DHCP+DNS")
          << MessageText("Msg274", "Client+WIFI+DNS") << MessageText("Msg275", "Client+DHCP")
          << MessageText("Msg276", "Client+DHCP+DNS");
    return items;
}

void TNetworkDialog::Fill(const TNetConfig &config, const QString &wifiName, const QString &wifiPassword)
{
    // The copy is the base Save starts from, and the Wi-Fi pair is what it compares the editors
    // with.
    m_config = config;
    m_wifiName = wifiName;
    m_wifiPassword = wifiPassword;
    const TNetConfig &b = m_config;
    Edit1 = Dotted(b, 0);
    Edit2 = Dotted(b, 14);
    Edit3 = Dotted(b, 4);
    Edit4 = MacText(b, 8).toUpper();
    Edit5 = Dotted(b, 18);
    Edit7 = QString::number(b[23] * 256 + b[24]);
    // The block holds neither of these two texts, so they start empty until ModeChanged reads them
    // from the terminal.
    edt1.clear();
    edt2.clear();
    // Set directly rather than through ModeChanged, so filling the dialog sends no request and
    // ticks no box.
    CB6_Flag = b[25];
    m_macPrefix = MacPrefix(b);
    wifiEnabled = WifiMode(CB6_Flag);
    if (wifiEnabled) {
        E_Name = m_wifiName;
        E_pwd = m_wifiPassword;
    }
}

void TNetworkDialog::ModeChanged(int mode)
{
    CB6_Flag = mode;
    if (mode == 1) {
        CB5 = true;
        chk1 = chk2 = false;
    } else if (mode == 2 || mode == 6 || mode == 7 || mode == 9) {
        CB5 = false;
        chk1 = chk2 = true;
        // The dialog is off during the request and comes back on whether or not the terminal
        // answered.
        enabled = false;
        TDeviceOperatorScope scope(DeviceSession(), m_op);
        if (const auto ddns = GetDeviceServiceUrl(DeviceSession(), m_label)) {
            m_ddns = *ddns;
            edt1 = ddns->serverurl;
            edt2 = ddns->dns;
        }
        enabled = true;
    } else if (mode >= 3 && mode <= 5) {
        enabled = false;
        QString name, password;
        TDeviceOperatorScope scope(DeviceSession(), m_op);
        const bool read = GetDeviceWifi(m_label, name, password);
        enabled = true;
        if (read) {
            wifiEnabled = true;
            E_Name = name;
            E_pwd = password;
            CB5 = true;
            chk1 = chk2 = false;
        } else {
            wifiEnabled = false;
            E_Name.clear();
            E_pwd.clear();
            m_op.Inform(MsgBoxCaption, m_label + MessageText("Msg99", "该机型无此功能"));
            // Without a Wi-Fi answer the choice falls back to mode 0, so Save does not treat the
            // terminal as a Wi-Fi one.
            CB6_Flag = 0;
        }
    } else {
        // Reached by modes 0 and 8, which need neither a server address nor a DNS.
        CB5 = chk1 = chk2 = false;
    }
}

// Always returns false, so Save can refuse a field in one return statement.
bool TNetworkDialog::RefuseField(const char *key, const char *text, Field field)
{
    m_op.Inform(MsgBoxCaption, MessageText(key, text));
    focus = field;
    return false;
}

bool TNetworkDialog::Save()
{
    // Clears the field left by an earlier refused attempt.
    focus = Field::None;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    // The Wi-Fi pair has no box of its own: a difference from what Fill stored decides. It comes
    // before the test for ticked boxes, which may end Save.
    if (WifiMode(CB6_Flag) && (E_Name != m_wifiName || E_pwd != m_wifiPassword))
        SetDeviceWifi(m_label, E_Name, E_pwd);
    if (!(CB1 || CB2 || CB3 || CB4 || CB5 || CB6 || CB7 || chk1 || chk2))
        return true;

    // Every ticked field is checked before anything is sent, so a refused field changes nothing.
    TNetConfig config = m_config;
    // An unticked box passes and leaves its four bytes as the terminal reported them. Only a
    // ticked one is parsed, and its bytes are written into the copy, not into m_config.
    const auto address = [&](bool ticked, const QString &text, int at) {
        if (!ticked)
            return true;
        const auto bytes = ParseIpv4(text);
        if (!bytes)
            return false;
        std::copy(bytes->begin(), bytes->end(), config.begin() + at);
        return true;
    };
    if (!address(CB1, Edit1, 0))
        return RefuseField("Msg124", "输入的IP不合法！", Field::Edit1);
    if (!address(CB2, Edit2, 14))
        return RefuseField("Msg127", "输入的默认网关不合法！", Field::Edit2);
    if (!address(CB3, Edit3, 4))
        return RefuseField("Msg130", "输入的子网掩码不合法！", Field::Edit3);
    if (CB4) {
        const auto mac = ParseMac(Edit4);
        if (!mac)
            return RefuseField("Msg133", "输入的MAC地址不合法！", Field::Edit4);
        std::copy(mac->begin(), mac->end(), config.begin() + 8);
    }
    if (!address(CB5, Edit5, 18))
        return RefuseField("Msg136", "输入的服务器IP不合法！", Field::Edit5);
    if (CB7) {
        const auto port = ParsePort(Edit7);
        if (!port) {
            m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("TerminalInput"), QStringLiteral("PortInvalid"),
                                                     QString::fromUtf8("端口必须是 1 到 65535 之间的数字！")));
            focus = Field::Edit7;
            return false;
        }
        // High byte first, the reverse of the sum in Fill: 8080 gives 31 and 144, as 31 * 256 +
        // 144 = 8080.
        config[23] = static_cast<std::uint8_t>(*port >> 8);
        config[24] = static_cast<std::uint8_t>(*port);
    }
    // The DNS is only checked here; it is sent as text in m_ddns, so the parsed bytes are not
    // kept.
    if (chk2 && !ParseIpv4(edt2)) {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("TerminalInput"), QStringLiteral("DnsInvalid"),
                                                 QString::fromUtf8("输入的DNS不合法！")));
        focus = Field::edt2;
        return false;
    }
    // Without this tick the block keeps the mode the terminal reported, even when CB6_Flag has
    // changed.
    if (CB6)
        config[25] = static_cast<std::uint8_t>(CB6_Flag);

    const auto failed = [&] {
        m_op.Inform(MsgBoxCaption, MessageText("Msg57", "设置网络参数失败！"), InfoPicture::Failure);
        return false;
    };
    // This request goes before the block, and its refusal keeps the block from being sent.
    if (chk1 || chk2) {
        // An address left unticked goes as the last one this dialog read or sent.
        if (chk1)
            m_ddns.serverurl = edt1;
        if (chk2)
            m_ddns.dns = edt2;
        // A refused server address is a failed save: the terminal does not have what was asked.
        if (!SetDeviceServiceUrl(DeviceSession(), m_label, m_ddns))
            return failed();
    }
    if (!SetDeviceNetConfig(DeviceSession(), m_label, config))
        return failed();
    // Taken over only after acceptance, so a later Save builds on what the terminal really holds.
    m_config = config;
    if (DeviceSession().terminal.Mode != 2) {
        TQuery q(DM);
        q.setSql(QStringLiteral("update FingerClient set IPAddress=:ip where Clientid=:sid"));
        q.setParam(QStringLiteral("ip"), Edit1);
        q.setParam(QStringLiteral("sid"), DeviceSession().terminal.SID);
        // A failed update is only logged, because the terminal already has the new settings and
        // Save still succeeds.
        if (!q.execSql())
            qCWarning(lcNetworkDialog) << "the terminal's address was not stored:" << q.lastError();
        if (DeviceSession().terminal.Mode == 1 && DM->QryDeviceCard.isOpen())
            DM->QryDeviceCard.refresh();
    }
    m_op.Inform(MsgBoxCaption, MessageText("Msg58", "设置网络参数成功，需要重新启动考勤机！"));
    return true;
}

TUnitInfoDialog::TUnitInfoDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

bool TUnitInfoDialog::Get()
{
    // Emptied first, so a request that fails partway leaves blanks instead of figures from an
    // earlier call.
    info = TUnitInfo();
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    const auto failed = [&] {
        m_op.Inform(MsgBoxCaption, MessageText("Msg139", "获取终端信息失败！"), InfoPicture::Failure);
        return false;
    };
    const std::optional<TCountInfo> counts = ReadDeviceCounts(DeviceSession(), m_label);
    if (!counts)
        return failed();
    const TCountInfo &c = *counts;
    info.Edit[0] = QString::number(c.Usercount);
    info.Edit[1] = QString::number(c.FPCount);
    info.Edit[2] = QString::number(c.PwdCount);
    info.Edit[3] = QString::number(c.CardCount);
    info.Edit[4] = QString::number(c.NewRecCount);
    info.Edit[5] = QString::number(c.RecCount);
    info.Edit[6] = DeviceSession().terminal.FirmwareVersion;
    info.L_mtype = DeviceSession().terminal.MType;
    info.picture = ModelPicturePath(DeviceSession().terminal.MType);
    // The serial number is requested only when the session has none yet. The text is then taken
    // from the session, not from the call's result.
    if (DeviceSession().terminal.SN.isEmpty() && !GetDeviceSerial(DeviceSession(), m_label))
        return failed();
    info.Edit[7] = DeviceSession().terminal.SN;
    const std::optional<TNetConfig> net = GetDeviceNetConfig(DeviceSession(), m_label);
    if (!net)
        return failed();
    // The same offsets as in TNetworkDialog::Fill: 0 for the address and 8 for the MAC.
    info.Edit[8] = Dotted(*net, 0);
    info.Edit[9] = MacText(*net, 8);
    return true;
}
