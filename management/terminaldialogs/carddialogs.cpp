/*
 * Carries out three settings dialogs for the connected terminal: each takes its editors' values,
 * checks or converts them, sends one request and answers true only when the terminal accepted it.
 * A machine number must be unused in FingerClient before it is sent; after acceptance the database
 * row, two in-memory tables and the card query are brought in line. GPRS settings travel as a
 * fixed 128-byte block, which GprsBlock builds and GprsFormFromBlock takes apart by the same
 * offsets, so both must change together.
 */
#include "management/terminaldialogs/carddialogs.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/settingswrappers.h"
#include "management/terminaldialogs/terminalinput.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCardDialogs, "stlx.carddialogs")

namespace {

void SettingFailed(OperatorInterface &op)
{
    op.Inform(MsgBoxCaption, MessageText("Msg256", "设置参数失败！"), InfoPicture::Failure);
}

// A length-prefixed text of at most `room` bytes at `at`.
void PutText(std::array<std::uint8_t, 128> &b, int at, const QString &text, int room)
{
    // Latin-1 gives one byte per character, so the cut never splits a character and the length
    // byte cannot exceed room.
    const QByteArray bytes = text.toLatin1().left(room);
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(bytes.size());
    for (int k = 0; k < bytes.size(); ++k)
        b[static_cast<std::size_t>(at + 1 + k)] = static_cast<std::uint8_t>(bytes[k]);
}

QString GetText(const std::array<std::uint8_t, 128> &b, int at, int room)
{
    // The length byte is capped at room: a 200 found in a 40-byte field yields 40 characters and
    // does not run into the next field.
    const int n = std::min<int>(b[static_cast<std::size_t>(at)], room);
    return QString::fromLatin1(reinterpret_cast<const char *>(b.data() + at + 1), n);
}

} // namespace

TMachineNumberDialog::TMachineNumberDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

bool TMachineNumberDialog::Ok()
{
    bool ok = false;
    // Text that is no number or does not fit an int leaves ok false and ends here without a
    // message, before the database or the terminal is asked.
    const int machineId = edt1.toInt(&ok);
    if (edt1.isEmpty() || !ok || machineId < 0)
        return false;
    TQuery used(DM);
    used.setSql(QStringLiteral("select count(*) from FingerClient where ClientID=:sid"));
    used.setParam(QStringLiteral("sid"), machineId);
    if (!used.open())
        return false;
    if (used.field(0).asInteger() > 0) {
        m_op.Inform(MsgBoxCaption, MessageText("Msg86", "机器编号或机器序号已经存在！"));
        return false;
    }
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    if (!SetDeviceMachineId(DeviceSession(), m_label, static_cast<std::uint32_t>(machineId))) {
        SettingFailed(m_op);
        return false;
    }
    // The terminal answers to its new number from now on; the database follows it.
    const qint64 oldMachineId = DeviceSession().terminal.SID;
    // The row is found by ClientNumber because ClientID is the column being replaced. A failed
    // update is only logged and Ok still returns true, since the terminal already has the number.
    TQuery update(DM);
    update.setSql(QStringLiteral("update FingerClient set ClientID=:sid where ClientNumber=:n"));
    update.setParam(QStringLiteral("sid"), machineId);
    update.setParam(QStringLiteral("n"), DeviceSession().terminal.ID);
    if (!update.execSql())
        qCWarning(lcCardDialogs) << "the new machine number was not stored:" << update.lastError();
    TMemTable &list = DM->MemDeviceList;
    if (list.isOpen() && list.locate(QStringLiteral("devID"), {oldMachineId})) {
        list.setValue(QStringLiteral("devID"), machineId);
        list.post();
    }
    // The device list names the terminal by its machine number when the next command loads it.
    TMemTable &cards = DM->MemDeviceCard;
    if (cards.isOpen() && cards.locate(QStringLiteral("clientnumber"), {DeviceSession().terminal.ID})) {
        cards.setValue(QStringLiteral("clientid"), machineId);
        cards.post();
    }
    // Must come after the update above, or the query would read the old number again.
    if (DM->QryDeviceCard.isOpen())
        DM->QryDeviceCard.refresh();
    return true;
}

TAdminCardDialog::TAdminCardDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

bool TAdminCardDialog::Ok()
{
    if (edt1.isEmpty() && edt2.isEmpty())
        return false;
    if (!CardNumberValid(edt1) || !CardNumberValid(edt2)) {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("TerminalInput"), QStringLiteral("CardInvalid"),
                                                 QString::fromUtf8("卡号必须是 0 到 4294967294 之间的数字！")));
        return false;
    }
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    if (!SetDeviceAdminCard(DeviceSession(), m_label, {edt1, edt2})) {
        SettingFailed(m_op);
        return false;
    }
    return true;
}

std::array<std::uint8_t, 128> GprsBlock(const TGprsForm &f)
{
    // Zero-filled, so the bytes after a short text stay 0. At their longest the texts end just
    // before the next field: 0 + 1 + 32 = 33, 43 + 1 + 40 = 84 and 84 + 1 + 40 = 125.
    std::array<std::uint8_t, 128> b{};
    PutText(b, 0, f.GPRSName, f.apnLength());
    for (int k = 0; k < 4; ++k) {
        // Clamping turns 300 into 255; the bare cast would wrap it to 44.
        b[static_cast<std::size_t>(33 + k)] = static_cast<std::uint8_t>(std::clamp(f.SEsIP[k], 0, 255));
        b[static_cast<std::size_t>(39 + k)] = static_cast<std::uint8_t>(std::clamp(f.SEIP[k], 0, 255));
    }
    // High byte first: 5010 is 19 * 256 + 146, so byte 37 gets 19 and byte 38 gets 146.
    b[37] = static_cast<std::uint8_t>(f.SEIPPort >> 8);
    b[38] = static_cast<std::uint8_t>(f.SEIPPort);
    PutText(b, 43, f.EUserName, f.accountLength());
    PutText(b, 84, f.EPassword, f.accountLength());
    b[125] = f.TBEnabled ? 1 : 0;
    b[126] = 255;
    b[127] = static_cast<std::uint8_t>(f.format == 2 ? 2 : 1);
    return b;
}

TGprsForm GprsFormFromBlock(const std::array<std::uint8_t, 128> &b)
{
    TGprsForm f;
    // Must be set before the texts are read, because apnLength and accountLength depend on it. Any
    // value but 2 counts as 1.
    f.format = b[127] == 2 ? 2 : 1;
    f.GPRSName = GetText(b, 0, f.apnLength());
    for (int k = 0; k < 4; ++k) {
        f.SEsIP[k] = b[static_cast<std::size_t>(33 + k)];
        f.SEIP[k] = b[static_cast<std::size_t>(39 + k)];
    }
    f.SEIPPort = b[37] * 256 + b[38];
    f.EUserName = GetText(b, 43, f.accountLength());
    f.EPassword = GetText(b, 84, f.accountLength());
    f.TBEnabled = b[125] != 0;
    return f;
}

TGprsDialog::TGprsDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

void TGprsDialog::Fill(const std::array<std::uint8_t, 128> &block)
{
    form = GprsFormFromBlock(block);
}

bool TGprsDialog::Ok()
{
    const std::array<std::uint8_t, 128> block = GprsBlock(form);
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    if (!SetDeviceGprs(block, m_label)) {
        SettingFailed(m_op);
        return false;
    }
    return true;
}
