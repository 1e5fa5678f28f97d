/*
 * Reads a terminal's parameters into a value set, edits or defaults them and writes them back, and
 * separately keeps a list of bell times in an ini file and sends it out. Both dialogs work on the
 * shared device session and report to the operator through the interface they are built with. Open
 * has to read successfully before Write sends anything; okAllowed carries that result between
 * them. The bell rows are held in memory from Load on: Add and DeleteRows change just that list,
 * and Ok stores it in the file before it starts the device operation.
 */
#include "management/terminaldialogs/parameterdialog.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/recorddownload.h"
#include "management/terminaldialogs/terminalinput.h"
#include "platform/inifile.h"

#include <QLoggingCategory>
#include <QTime>

Q_LOGGING_CATEGORY(lcTerminalParameters, "stlx.terminalparameters")

namespace {

const QString RingSection = QStringLiteral("RingTime");
constexpr int BellSlots = 30;

bool StartsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes)
        if (text.startsWith(QLatin1String(p)))
            return true;
    return false;
}

} // namespace

TParameterDialog::TParameterDialog(OperatorInterface &op, QString label) : m_op(op), m_label(std::move(label))
{
}

void TParameterDialog::Open()
{
    initialiseAllowed = HasPower(10, 2);
    // Values and okAllowed are reset before the early return, so a terminal of another device type
    // leaves a fresh value set that Write refuses to send.
    values = TFrmSetValues();
    okAllowed = false;
    if (DeviceSession().terminal.DeviceType != 0)
        return;
    const QString &model = DeviceSession().terminal.MType;
    ringItemsReplaced = StartsWithAny(model, {"YU38", "YI71", "J8TE", "KVX36"});
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    // After a failed read the values are none of this terminal's, so there is nothing to write.
    okAllowed = ReadDeviceParameters(DeviceSession(), m_label, values);
    // This runs whether or not the read succeeded. A J8TE model keeps its magnetic value even when
    // the feature is reported for it.
    if (ModelSupports(model, ModelFeature::TenTemplatesPerUser) && !model.contains(QLatin1String("J8TE"))) {
        values.EdtMagnetic.clear();
        magneticEnabled = false;
    }
    // The read value is replaced by 0 here, so a later Write hands over 0 and not what the
    // terminal returned.
    if (!ModelSupports(model, ModelFeature::AntiPassback)) {
        values.cbb2 = 0;
        values.cbb2Enabled = false;
    }
}

int TParameterDialog::TypingLimit(const QString &editor)
{
    // The table is built once, on the first call. Names must match exactly; any other editor gets
    // -1, which LimitTyped takes as "leave the text alone".
    static const QHash<QString, int> limits = {{QStringLiteral("E_Sleep"), 250},   {QStringLiteral("E_vol"), 5},
                                               {QStringLiteral("E_Record"), 5000}, {QStringLiteral("E_Space"), 250},
                                               {QStringLiteral("E_wghead"), 254},  {QStringLiteral("E_Locktime"), 15}};
    return limits.value(editor, -1);
}

QString TParameterDialog::LimitTyped(const QString &editor, const QString &text)
{
    const int limit = TypingLimit(editor);
    // An emptied editor stays empty: empty is the "not set" the terminal knows.
    if (limit < 0 || text.isEmpty())
        return text;
    // With E_Sleep, 300 becomes 250 and 007 becomes 7. Text that is no number, or does not fit 64
    // bits, becomes 0. Just the upper end is capped here.
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("0");
    return QString::number(std::min<qlonglong>(v, limit));
}

void TParameterDialog::Defaults()
{
    // Fields not assigned below, such as cbb2, keep what Open left in them. Wiegand mode 1 goes
    // with the cleared head, because WiegandHeadEnabled is true for mode 2 alone.
    TFrmSetValues &f = values;
    f.E_pass = DefaultTerminalPassword();
    f.E_Sleep = QStringLiteral("10");
    f.E_vol = QStringLiteral("3");
    f.E_language = 0;
    f.E_DTFormat = 0;
    f.E_TTFormat = 0;
    f.E_ver = 1;
    f.E_Record = QStringLiteral("1000");
    f.E_Space = QStringLiteral("0");
    f.E_Workcode = 0;
    f.E_RealTime = 0;
    f.E_Ring = 0;
    f.E_Update = 0;
    f.E_Wiegand = 1;
    f.E_wghead.clear();
    f.E_Locktime = QStringLiteral("5");
    f.EdtMagnetic = QStringLiteral("0");
}

bool TParameterDialog::Write()
{
    // Refused without a message: the values did not come from a successful read.
    if (!okAllowed)
        return false;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    // Just invalid_argument is turned into a failed write; any other exception leaves the method,
    // and the scope object is destroyed on the way out.
    try {
        return WriteDeviceParameters(DeviceSession(), m_label, values);
    } catch (const std::invalid_argument &e) {
        // The editors take digits only; a text that still is no number is refused as a failed write.
        qCWarning(lcTerminalParameters) << "parameter text refused:" << e.what();
        m_op.Inform(MsgBoxCaption, MessageText("Msg13", "设置考勤机高级参数失败"), InfoPicture::Failure);
        return false;
    }
}

// False covers both a declined confirmation and a failed clearing, so the caller cannot tell the
// two apart.
bool TParameterDialog::ClearRecords()
{
    if (!m_op.Confirm(SureBoxCaption, MessageText("Msg0", "确定要继续吗？")))
        return false;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    return ClearDeviceRecords(DeviceSession(), m_label);
}

bool TParameterDialog::Initialise()
{
    if (!m_op.Confirm(SureBoxCaption, MessageText("Msg0", "确定要继续吗？")))
        return false;
    TDeviceOperatorScope scope(DeviceSession(), m_op);
    // The terminal goes first: if it fails, the counters in the database stay as they were.
    if (!InitializeDevice(DeviceSession(), m_label))
        return false;
    TQuery q(DM);
    q.setSql(QStringLiteral("update FingerClient set usercount=0, tmpcount=0, recordcount=0, passwordcount=0, cardcount=0 "
                            "where Clientid=:id"));
    q.setParam(QStringLiteral("id"), DeviceSession().terminal.SID);
    // The terminal is already initialised at this point, so a failed update is logged and the
    // method still goes on to return true.
    if (!q.execSql())
        qCWarning(lcTerminalParameters) << "the counters of the initialised terminal were not cleared:" << q.lastError();
    if (DM->QryDeviceList.isOpen())
        DM->QryDeviceList.refresh();
    if (DeviceSession().events.pushCardDeviceChange)
        DeviceSession().events.pushCardDeviceChange(2, QString::number(DeviceSession().terminal.ID), QStringLiteral("1"));
    // These terminals restart their menus after initialising and take no request for a while.
    if (ModelSupports(DeviceSession().terminal.MType, ModelFeature::StatusSwitchByWeekday))
        for (int k = 0; k < 50; ++k)
            DelayWithMessages(50);
    return true;
}

TBellList LoadRingTimes(const QString &path)
{
    const IniFile ini(path);
    TBellList list;
    // Reading stops at the first slot with an empty time or a mask of 0, and later slots are
    // ignored. With slots 1 and 2 filled and 3 empty, the result is two bells and RingTimes 3; an
    // empty section gives no bells and RingTimes 1.
    for (int i = 1; i <= BellSlots; ++i) {
        const QString time = ini.readString(RingSection, QStringLiteral("RingTime%1").arg(i));
        const int mask = ini.readInteger(RingSection, QStringLiteral("RingWeek%1").arg(i), 0);
        if (time.isEmpty() || mask == 0) {
            list.RingTimes = i;
            return list;
        }
        list.bells.push_back({time, mask});
    }
    // All thirty were filled: every slot the operator frees is cleared on the terminals.
    list.RingTimes = BellSlots;
    return list;
}

void SaveRingTimes(const QString &path, const QList<TFrmSetRingValues::Bell> &bells)
{
    IniFile ini(path);
    // Each slot is written, not just the used ones, because LoadRingTimes would otherwise pick up
    // bells left from a longer list. Two bells fill slots 1 and 2 and blank 3 to 30; bells past
    // the thirtieth are not stored.
    for (int i = 1; i <= BellSlots; ++i) {
        const bool used = i <= bells.size();
        ini.writeString(RingSection, QStringLiteral("RingTime%1").arg(i), used ? bells[i - 1].time : QString());
        ini.writeInteger(RingSection, QStringLiteral("RingWeek%1").arg(i), used ? bells[i - 1].weekdays : 0);
    }
}

TBellDialog::TBellDialog(OperatorInterface &op, QString machineInfoPath) : m_op(op), m_path(std::move(machineInfoPath))
{
}

void TBellDialog::Load()
{
    const TBellList list = LoadRingTimes(m_path);
    rows = list.bells;
    // This stays as found in the file: Add and DeleteRows do not change it, and Ok passes it on
    // beside the edited rows.
    RingTimes = list.RingTimes;
    if (!rows.isEmpty())
        ShowRow(0);
}

void TBellDialog::ShowRow(int row)
{
    // An index outside the list, such as -1 for no selection, leaves the editors unchanged.
    if (row < 0 || row >= rows.size())
        return;
    T_Ringtime = rows[row].time;
    weekdays = rows[row].weekdays;
}

bool TBellDialog::TimeEmpty(const QString &text)
{
    // One digit is enough to count as filled, so a bare mask like "  :  " is empty while "0 :  "
    // is not.
    for (QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}

// Pass -1 as except for a new bell, since no row has that index. The time is usable only when the
// result is true.
bool TBellDialog::CheckEdited(int except, QString &time)
{
    const QTime parsed = QTime::fromString(T_Ringtime.trimmed(), QStringLiteral("HH:mm"));
    if (!parsed.isValid()) {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg257"),
                                                 T_Ringtime + QStringLiteral(" is not a valid time.")));
        return false;
    }
    time = parsed.toString(QStringLiteral("HH:mm"));
    // Just the time is compared, so a second bell at 07:30 is refused even if its weekdays differ.
    for (int k = 0; k < rows.size(); ++k)
        if (k != except && rows[k].time == time) {
            m_op.Inform(MsgBoxCaption, MessageText("Msg91", "该打铃时间设置重复！"));
            return false;
        }
    return true;
}

bool TBellDialog::Add()
{
    if (TimeEmpty(T_Ringtime))
        return false;
    QString time;
    // An invalid time goes straight to CheckEdited for its message, ahead of the limit of thirty.
    // With a full list a duplicate time therefore gets the limit message.
    if (!QTime::fromString(T_Ringtime.trimmed(), QStringLiteral("HH:mm")).isValid())
        return CheckEdited(-1, time);
    if (rows.size() >= BellSlots) {
        m_op.Inform(MsgBoxCaption, MessageText("Msg90", "最多只能设置30个打铃时间！"));
        return false;
    }
    if (!CheckEdited(-1, time))
        return false;
    rows.push_back({time, weekdays});
    return true;
}

bool TBellDialog::DeleteRows(QList<int> selected)
{
    if (selected.isEmpty() || !m_op.Confirm(SureBoxCaption, MessageText("Msg98", " 确定要删除选择的打铃时间吗?")))
        return false;
    // Removing from the highest index down keeps the remaining indexes right: for rows 1 and 3,
    // row 3 goes first and row 1 has not moved. The indexes must be distinct, or a repeat would
    // hit the row that moved up.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected)
        if (row >= 0 && row < rows.size())
            rows.removeAt(row);
    return true;
}

bool TBellDialog::Ok(const QList<int> &selected)
{
    if (!selected.isEmpty()) {
        // The smallest index stands for the first selected row, whatever order the selection came
        // in. An index outside the list is skipped and the list is still saved.
        const int row = *std::min_element(selected.begin(), selected.end());
        QString time;
        if (row >= 0 && row < rows.size()) {
            if (!CheckEdited(row, time))
                return false;
            rows[row] = {time, weekdays};
        }
    }
    // Saving comes before sending, so the file holds the new list however the device operation
    // ends, and the result of Ok does not reflect that outcome.
    SaveRingTimes(m_path, rows);
    TBatchValues batch;
    batch.bells.rows = rows;
    batch.bells.RingTimes = RingTimes;
    RunDeviceOperation(DeviceSession(), doSetBells, m_op, false, batch);
    return true;
}
