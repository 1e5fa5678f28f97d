/*
 * Runs one device-layer batch operation over a chosen set of terminals by lending it the program's
 * device list. The current list is saved, replaced by ticked rows for the wanted terminals that
 * the operator may use, and put back by a destructor when the run ends. The device list is shared
 * state, so nothing starts while BusyFlag is set.
 */
#include "management/access/terminalenrolment.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/messagepump.h"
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
        // With a filter on, the walk would miss the hidden rows and they would be lost on
        // restoring.
        m_cards.clearFilter();
        for (m_cards.first(); !m_cards.eof(); m_cards.next())
            m_rows.push_back(*m_cards.currentRow());
    }
    ~TDeviceListKeeper()
    {
        // Closing drops the temporary terminals. A list that was closed at the start stays closed;
        // otherwise the saved rows go back under their former index.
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

// The operator's terminals among the wanted ones, as rows of the device list, ticked.
bool ListOperatorTerminals(TDM &dm, const QSet<int> &wanted, const TLoginUser &user)
{
    const bool everyTerminal = user.Name.toUpper() == AdminOperatorName;
    TQuery q(&dm);
    if (!OpenAccessQuery(
            q,
            QStringLiteral("select * from FingerClient")
                + (everyTerminal ? QString()
                                 : QStringLiteral(" where ClientNumber in (select ClientNumber from OpClient where OPid = :op)"))
                + QStringLiteral(" order by ClientNumber"),
            everyTerminal ? QVariantMap() : QVariantMap{{QStringLiteral("op"), user.ID}}))
        return false;
    TMemTable &cards = dm.MemDeviceCard;
    cards.close();
    cards.open();
    int listed = 0;
    for (q.first(); !q.eof(); q.next()) {
        // With wanted {3, 7} and an operator who has terminals 1, 3 and 5, only 3 is listed; with
        // no match the result is false and no operation runs.
        if (!wanted.contains(q.fieldByName(QStringLiteral("ClientNumber")).asInteger()))
            continue;
        cards.append();
        for (const char *name :
             {"clientnumber", "clientid", "clientname", "linkmode", "ipaddress", "DeviceType", "CommPort", "CommPWD"})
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
    // Must come before ListOperatorTerminals, which rewrites the list: the early return below then
    // restores it too.
    TDeviceListKeeper keeper(DM->MemDeviceCard);
    if (!ListOperatorTerminals(*DM, clientNumbers, user))
        return;
    TBatchValues values;
    values.employees = employees;
    // The rights dialog has asked already: the layer's own questions are skipped.
    RunDeviceOperation(DeviceSession(), operation, op, true, values);
}
