/*
 * Feeds an editable grid from the Status table and writes an accepted cell edit straight back to
 * its row. Reload fills the row cache that rowCount and data read; setData checks an edit, updates
 * the database and only then the cache, so a refused text does not stay in the grid. Edits leave
 * the states array shared with the rest of the program alone: Leave reads it again from the
 * database, so it has to run after editing. Sending the states to terminals takes no part in this
 * and goes through the common device operation path.
 */
#include "settings/statustable.h"

#include "attendance/store.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "devicecomm/deviceoperations.h"

#include <functional>

namespace {
// Indexed by the Column enum, so the order must match it: setData takes the SQL column name from
// here, and a swapped entry would store a description as a character.
const char *const StatusColumns[] = {"Statusid", "StatusChar", "StatusText"};
} // namespace

TStatusTableModel::TStatusTableModel(TDM &dm, OperatorInterface &op, const TLoginUser &user, std::array<TStatusText, 16> &states,
                                     QObject *parent)
    : QAbstractTableModel(parent), m_dm(dm), m_op(op), m_user(user), m_states(states)
{
}

void TStatusTableModel::Reload()
{
    beginResetModel();
    m_rows.clear();
    TQuery q(&m_dm);
    // Grid row and Statusid need not agree: if state 3 has no record, state 4 sits in grid row 3.
    // Updates therefore go by the id kept in the row. When the query fails, the cleared list
    // leaves an empty grid.
    if (OpenQuery(q,
                  QStringLiteral("select Statusid, StatusChar, StatusText from Status where Statusid < :shown order by Statusid"),
                  {{"shown", ShownStates}}))
        for (q.first(); !q.eof(); q.next())
            m_rows.push_back({q.fieldByName(QStringLiteral("Statusid")).asInteger(),
                              q.fieldByName(QStringLiteral("StatusChar")).asString(),
                              q.fieldByName(QStringLiteral("StatusText")).asString()});
    endResetModel();
}

void TStatusTableModel::Leave()
{
    LoadStatusTable(m_dm.database(), m_states);
}

int TStatusTableModel::MaxLength(int column)
{
    // Also decides what is editable: flags and setData both take 0 as read-only, so a new editable
    // column needs its length here.
    switch (column) {
    case StatusCharColumn: return 10;
    case StatusTextColumn: return 50;
    default: return 0;
    }
}

int TStatusTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TStatusTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TStatusTableModel::data(const QModelIndex &index, int role) const
{
    // The edit role gives the same value as the display role, so an editor opens with the current
    // text.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case StatusIdColumn: return row.id;
    case StatusCharColumn: return row.character;
    case StatusTextColumn: return row.text;
    default: return {};
    }
}

QVariant TStatusTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    struct Caption
    {
        const char *key;
        const char *text;
    };
    // In Column order, since the section number is the index; the range check below must stay
    // ahead of that access.
    static const Caption captions[] = {{"cxGridDBTableView5Statusid.Caption", "状态值"},
                                       {"cxGridDBTableView5StatusChar.Caption", "导出时表示字符"},
                                       {"cxGridDBTableView5StatusText.Caption", "状态描述说明"}};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return TranslateText(QStringLiteral("FrmMain"), QString::fromLatin1(captions[section].key),
                         QString::fromUtf8(captions[section].text));
}

Qt::ItemFlags TStatusTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return MaxLength(index.column()) > 0 ? base | Qt::ItemIsEditable : base;
}

bool TStatusTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= int(m_rows.size()) || MaxLength(index.column()) == 0)
        return false;
    const QString text = value.toString();
    // QString counts UTF-16 units, so a character outside the basic plane uses two of the 10 or
    // 50. A longer text is refused, not cut.
    if (text.size() > MaxLength(index.column()))
        return false;
    if (!MayRunPageAction(QStringLiteral("S_Status"), m_user, m_op))
        return false;
    Row &row = m_rows[size_t(index.row())];
    const QString column = QLatin1String(StatusColumns[index.column()]);
    QString error;
    // A column name cannot be a bound parameter, so it is put into the text, taken from the fixed
    // array; the typed value and the id are bound.
    if (!RunStatement(m_dm, QStringLiteral("update Status set %1 = :value where Statusid = :id").arg(column),
                      {{"value", text}, {"id", row.id}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return false;
    }
    (index.column() == StatusCharColumn ? row.character : row.text) = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

TActionOutcome SendStatusesToTerminals(OperatorInterface &op, const std::function<bool(int operation)> &selectAndRun,
                                       const TLoginUser &user)
{
    return RunOnChosenTerminals(QStringLiteral("S_Status"), doUpdateStatus, op, user, selectAndRun);
}
