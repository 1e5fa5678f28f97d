#include "management/access/terminalenrolment.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "management/access/accessaction.h"

#include <vector>

namespace {

// The device list as it was, put back when the operation is over.
class TDeviceListKeeper
{
public:
    explicit TDeviceListKeeper(TMemTable &cards) : m_cards(cards), m_wasOpen(cards.isOpen()), m_index(cards.indexName())
    {
        if (!m_wasOpen)
            return;
        m_cards.clearFilter();
        for (m_cards.first(); !m_cards.eof(); m_cards.next())
            m_rows.push_back(*m_cards.currentRow());
    }
    ~TDeviceListKeeper()
    {
        m_cards.close();
        if (!m_wasOpen)
            return;
        m_cards.open();
        m_cards.setIndexName(m_index);
        m_cards.loadRows(std::move(m_rows));
        m_cards.first();
    }
    TDeviceListKeeper(const TDeviceListKeeper &) = delete;
    TDeviceListKeeper &operator=(const TDeviceListKeeper &) = delete;

private:
    TMemTable &m_cards;
    bool m_wasOpen;
    QString m_index;
    std::vector<DataRow> m_rows;
};

// The device layer's questions, messages and progress led to the operator for one operation; the
// confirmations are skipped, as for every operation a dialog starts on the operator's behalf.
class TQuietDeviceHooks
{
public:
    explicit TQuietDeviceHooks(OperatorInterface &op) : m_saved(DeviceCommHooks), m_progress(op)
    {
        TDeviceCommHooks &h = DeviceCommHooks;
        h.progress = &m_progress;
        h.showInfo = [&op](const QString &caption, const QString &text, int picture) {
            op.Inform(caption, text, picture == int(InfoPicture::Failure) ? InfoPicture::Failure : InfoPicture::Information);
        };
        h.sureChecked = [] { return 1; };
        h.setInterfaceEnabled = [&op](bool enabled) { op.SetBusy(!enabled); };
        h.progressBegin = [&op](const QString &caption) { op.BeginProgress(caption, 0); };
        h.progressLabel = [&op](const QString &text) { op.ProgressLabel(text); };
        h.progressFinished = [&op] { op.EndProgress(); };
    }
    ~TQuietDeviceHooks() { DeviceCommHooks = m_saved; }
    TQuietDeviceHooks(const TQuietDeviceHooks &) = delete;
    TQuietDeviceHooks &operator=(const TQuietDeviceHooks &) = delete;

private:
    class Progress : public ProgressReport
    {
    public:
        explicit Progress(OperatorInterface &op) : m_op(op) {}
        void addLine(const QString &line) override { m_op.ProgressLine(line); }
        void setGauge(int position, int maximum) override { m_op.SetProgress(position, maximum); }
        void stepGauge() override { m_op.StepProgress(); }

    private:
        OperatorInterface &m_op;
    };
    TDeviceCommHooks m_saved;
    Progress m_progress;
};

// The operator's terminals among the wanted ones, as rows of the device list, ticked.
bool ListOperatorTerminals(TDM &dm, const QSet<int> &wanted, const TLoginUser &user)
{
    const bool everyTerminal = user.Name.toUpper() == AdminOperatorName;
    TQuery q(&dm);
    if (!OpenAccessQuery(q,
                         QStringLiteral("select * from FingerClient") +
                             (everyTerminal ? QString() : QStringLiteral(" where ClientNumber in (select ClientNumber from OpClient where OPid = :op)")) +
                             QStringLiteral(" order by ClientNumber"),
                         everyTerminal ? QVariantMap() : QVariantMap{{QStringLiteral("op"), user.ID}}))
        return false;
    TMemTable &cards = dm.MemDeviceCard;
    cards.close();
    cards.open();
    int listed = 0;
    for (q.first(); !q.eof(); q.next()) {
        if (!wanted.contains(q.fieldByName(QStringLiteral("ClientNumber")).asInteger()))
            continue;
        cards.append();
        for (const char *name : {"clientnumber", "clientid", "clientname", "linkmode", "ipaddress", "DeviceType", "CommPort", "CommPWD"})
            cards.setValue(QString::fromLatin1(name), q.fieldByName(QString::fromLatin1(name)).value());
        cards.setValue(QStringLiteral("checked"), true);
        if (cards.post())
            ++listed;
    }
    return listed > 0;
}

} // namespace

void RunOnOperatorTerminals(int operation, const QSet<int> &clientNumbers, const QList<TSelectedEmployee> &employees,
                            OperatorInterface &op, const TLoginUser &user)
{
    if (clientNumbers.isEmpty() || employees.isEmpty() || BusyFlag)
        return;
    TDeviceListKeeper keeper(DM->MemDeviceCard);
    if (!ListOperatorTerminals(*DM, clientNumbers, user))
        return;
    const QList<TSelectedEmployee> selectedBefore = std::exchange(SelectedEmployees, employees);
    {
        TQuietDeviceHooks hooks(op);
        RunDeviceOperation(operation);
    }
    SelectedEmployees = selectedBefore;
}
