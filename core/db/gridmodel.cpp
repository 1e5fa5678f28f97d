/*
 * Presents a dataset as a Qt table: columns map to field indexes, and grid rows map to positions
 * in the dataset's view, directly or through the permutation in m_sorted. Selection and current
 * row are also remembered as key values, so reset() can find them again after rows have moved.
 * Changes made elsewhere arrive through the observer and are gathered into one queued
 * followDataSet(); changes the model makes itself run under m_driving and are taken in directly.
 * Choosing a current row moves the dataset's cursor, except while the model is merely following
 * the dataset.
 */
#include "core/db/gridmodel.h"

#include "core/db/dbvalues.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QScopedValueRollback>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <numeric>

namespace {
const QString LayoutSection = QStringLiteral("FormSetting");

// Keys compare as the program shows them, so that a key read from a cell finds its row.
QString KeyText(const QVariant &key)
{
    return DbText(key);
}
} // namespace

QVariant TGridRow::value(int field) const
{
    return field >= 0 && field < static_cast<int>(m_row.size()) ? m_row[static_cast<size_t>(field)] : QVariant();
}

QString TGridRow::text(const QString &field) const
{
    return DbText(value(field));
}

// m_query is null when the dataset is not a TQuery; the paging code is then skipped and the rows
// present are taken as complete.
TGridModel::TGridModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_query(dynamic_cast<TQuery *>(dataSet)), m_selection(this)
{
    m_rows = m_dataSet->isOpen() ? m_dataSet->recordCount() : 0;
    connect(&m_selection, &QItemSelectionModel::currentRowChanged, this, &TGridModel::currentRowChanged);
    connect(&m_selection, &QItemSelectionModel::selectionChanged, this, &TGridModel::takeSelectedKeys);
    // Whoever changes the dataset (a report's filter, a page's edit, a fill on a worker thread), the grid
    // follows once at the next turn of the event loop, however many changes came meanwhile. What the
    // model does to the dataset itself it takes in at once.
    m_observation = m_dataSet->observe([this] {
        // The observer may run on a worker thread. The thread is compared first, so m_driving is
        // read just on the model's own thread and a worker's change is never mistaken for the
        // model's.
        if (QThread::currentThread() == thread() && m_driving)
            return;
        // exchange() returns the former value: true means a call is already waiting and will cover
        // this change too.
        if (m_followQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is cleared before following, so a change that a worker makes meanwhile
                // queues another call. If refresh() has cleared it already, there is nothing left
                // to do.
                if (m_followQueued.exchange(false))
                    followDataSet();
            },
            Qt::QueuedConnection);
    });
}

// ---- columns ----

void TGridModel::setColumns(std::vector<TGridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // The sort column is an index into the old columns and would point at an unrelated one.
    m_sortColumn = -1;
    m_sorted.clear();
    resolveFields();
    endResetModel();
    emit columnsChanged();
}

// The returned reference points into m_columns and is good until the vector is next changed in
// size or replaced. What the caller alters through it sends no signal.
TGridColumn &TGridModel::addColumn(TGridColumn column)
{
    const int at = static_cast<int>(m_columns.size());
    beginInsertColumns({}, at, at);
    m_columns.push_back(std::move(column));
    // m_fields runs parallel to m_columns, so both must grow before endInsertColumns() lets views
    // read the new column.
    m_fields.push_back(m_dataSet->fieldIndex(m_columns.back().field));
    endInsertColumns();
    emit columnsChanged();
    return m_columns.back();
}

int TGridModel::columnOfField(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Looks the field indexes up again, -1 for a column whose field the dataset lacks. It has to run
// whenever the dataset may have received other fields, which is why reset() calls it.
void TGridModel::resolveFields()
{
    m_fields.clear();
    for (const TGridColumn &c : m_columns)
        m_fields.push_back(m_dataSet->fieldIndex(c.field));
}

void TGridModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || m_columns[static_cast<size_t>(column)].visible == visible)
        return;
    m_columns[static_cast<size_t>(column)].visible = visible;
    emit columnsChanged();
}

void TGridModel::setColumnWidth(int column, int width)
{
    // An unchanged width sends no signal, so a listener that writes the same width back does not
    // start a loop.
    if (column < 0 || column >= columnCount() || width <= 0 || m_columns[static_cast<size_t>(column)].width == width)
        return;
    m_columns[static_cast<size_t>(column)].width = width;
    emit columnsChanged();
}

void TGridModel::showAllColumns()
{
    for (TGridColumn &c : m_columns)
        c.visible = true;
    emit columnsChanged();
}

void TGridModel::translateCaptions(const QString &section)
{
    for (TGridColumn &c : m_columns)
        if (!c.name.isEmpty())
            c.caption = TranslateText(section, c.name + QStringLiteral(".Caption"), c.caption);
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit columnsChanged();
}

// ---- layout ----

QString TGridModel::visibilityText() const
{
    QString text;
    text.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const TGridColumn &c : m_columns)
        text += c.visible ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void TGridModel::applyVisibilityText(const QString &text)
{
    // The text may be shorter or longer than the column list: "10" over three columns shows the
    // first, hides the second and leaves the third as it was. Empty text changes nothing and sends
    // no signal.
    const size_t n = std::min(static_cast<size_t>(text.size()), m_columns.size());
    for (size_t i = 0; i < n; ++i)
        m_columns[i].visible = text[static_cast<qsizetype>(i)] == QLatin1Char('1');
    if (n > 0)
        emit columnsChanged();
}

void TGridModel::loadLayout(const IniFile &ini)
{
    // Without a layout key the grid neither loads nor saves its layout.
    if (m_layoutKey.isEmpty())
        return;
    applyVisibilityText(ini.readString(LayoutSection, m_layoutKey));
}

void TGridModel::loadLayout()
{
    loadLayout(AttIni());
}

bool TGridModel::saveLayout(IniFile &ini) const
{
    if (m_layoutKey.isEmpty() || m_columns.empty())
        return false;
    return ini.writeString(LayoutSection, m_layoutKey, visibilityText());
}

bool TGridModel::saveLayout() const
{
    IniFile ini = AttIni();
    return saveLayout(ini);
}

// ---- rows ----

void TGridModel::refresh()
{
    // Withdraws a follow that is still queued, since the reset below takes in the same changes.
    m_followQueued = false;
    reset(true);
}

void TGridModel::followDataSet()
{
    reset(false);
}

// Rebuilds rows and sort order, then restores selection and current row by key. With moveCursor
// false the dataset's cursor stays where it is, although the grid's current row is set again. Keys
// whose rows are no longer shown are lost from the selection.
void TGridModel::reset(bool moveCursor)
{
    // Copied up front, because both members are cleared and refilled below.
    const QVariantList selected = m_selectedKeys;
    const QVariant current = m_currentKey;
    const QScopedValueRollback driving(m_driving, true);
    const QScopedValueRollback keepCursor(m_keepCursor, !moveCursor);
    beginResetModel();
    // The order matters: sorting needs fresh field indexes, and it may read in further rows of a
    // query, so the rows are counted after it.
    resolveFields();
    sortRows();
    m_rows = m_dataSet->isOpen() ? m_dataSet->recordCount() : 0;
    endResetModel();
    // Qt's selection model empties itself on a model reset without sending its signals, so the
    // remembered keys have to be cleared by hand.
    m_selectedKeys.clear();
    m_currentKey.clear();
    if (!selected.isEmpty())
        selectKeys(selected);
    if (current.isValid())
        setCurrentKey(current);
}

// A column without a field in the dataset, such as one whose text is computed, cannot be sorted,
// because sorting compares stored values.
bool TGridModel::canSort(int column) const
{
    return column >= 0 && column < columnCount() && column < static_cast<int>(m_fields.size())
           && m_columns[static_cast<size_t>(column)].sortable && m_fields[static_cast<size_t>(column)] >= 0;
}

void TGridModel::sort(int column, Qt::SortOrder order)
{
    if (!canSort(column))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    refresh();
}

void TGridModel::clearSort()
{
    if (m_sortColumn < 0)
        return;
    m_sortColumn = -1;
    refresh();
}

// Fills m_sorted so that m_sorted[grid row] is the position in the dataset's view. It stays empty
// when no valid sort is set or the dataset is closed, and the other methods read empty as "same
// order as the dataset". The dataset's own order is left alone.
void TGridModel::sortRows()
{
    m_sorted.clear();
    if (!canSort(m_sortColumn) || !m_dataSet->isOpen())
        return;
    // A sort over the rows read so far would put later ones in the wrong place, so the whole
    // result is read first.
    if (m_query)
        while (m_query->canFetchMore())
            m_query->fetchMore(PageRows * 16);
    const int field = m_fields[static_cast<size_t>(m_sortColumn)];
    const FieldType type = m_dataSet->fieldDef(field).type;
    // The column's values, copied once: a table that shows another's rows makes each value when asked.
    std::vector<QVariant> values(static_cast<size_t>(m_dataSet->recordCount()));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = m_dataSet->valueAt(static_cast<int>(i), field);
    m_sorted.resize(values.size());
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Values b, a, b give 1, 0, 2 ascending and 0, 2, 1 descending: equal values keep the
    // dataset's order both ways, because the comparison is turned round rather than the finished
    // list.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) {
        const int c = TDataSet::compareValues(type, values[static_cast<size_t>(a)], values[static_cast<size_t>(b)]);
        return ascending ? c < 0 : c > 0;
    });
}

// Checks against m_rows, the count the views were told, which can differ from the dataset's count
// until a queued follow has run. The result is null for a row outside either count.
const DataRow *TGridModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rows)
        return nullptr;
    if (!m_sorted.empty())
        return row < static_cast<int>(m_sorted.size()) ? m_dataSet->rowAt(m_sorted[static_cast<size_t>(row)]) : nullptr;
    return m_dataSet->rowAt(row);
}

void TGridModel::setFilter(RowPredicate predicate)
{
    {
        // The dataset notifies during this call; under m_driving that is ignored, and the refresh
        // below takes the change in at once instead of at the next event loop turn.
        const QScopedValueRollback driving(m_driving, true);
        m_dataSet->setFilterPredicate(std::move(predicate));
    }
    refresh();
}

void TGridModel::setOrder(const QString &fields)
{
    {
        const QScopedValueRollback driving(m_driving, true);
        // Rows still unread could belong before those already shown, so they are all fetched
        // before the order is set.
        if (m_query)
            while (m_query->canFetchMore())
                m_query->fetchMore(PageRows * 16);
        m_dataSet->setIndexFieldNames(fields);
    }
    refresh();
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has nothing to fetch.
    return !parent.isValid() && m_query && m_query->canFetchMore();
}

void TGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    if (m_sortColumn >= 0) { // a sorted grid reads every row when it sorts
        refresh();
        return;
    }
    // Rows a filter hides do not count: read on until one more row shows or the result ends.
    const int shown = m_dataSet->recordCount();
    {
        const QScopedValueRollback driving(m_driving, true);
        while (m_query->canFetchMore() && m_dataSet->recordCount() == shown)
            m_query->fetchMore(PageRows);
    }
    const int now = m_dataSet->recordCount();
    if (!m_dataSet->indexFields().isEmpty()) {
        // Ordered rows: the new ones fall in between.
        refresh();
    } else if (now > m_rows) {
        // Qt wants the insertion announced before the count changes, with an inclusive last row:
        // growing from 100 to 150 announces 100 to 149. Unlike a reset, this leaves the selection
        // and current row in place.
        beginInsertRows({}, m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= columnCount())
        return {};
    const DataRow *row = rowAt(index.row());
    if (!row)
        return {};
    const TGridColumn &c = m_columns[static_cast<size_t>(index.column())];
    const int field = m_fields[static_cast<size_t>(index.column())];
    // A Boolean field is drawn as a check box unless the column computes its own text; its display
    // text is then empty and the state is given under CheckStateRole.
    const bool tick = !c.text && field >= 0 && m_dataSet->fieldDef(field).type == FieldType::Boolean;
    switch (role) {
    case Qt::DisplayRole: {
        // Counts the cells asked for as text and the span of rows they came from; resetCounters()
        // starts the count again.
        ++m_cellsFormatted;
        m_firstRowFormatted = m_firstRowFormatted < 0 ? index.row() : std::min(m_firstRowFormatted, index.row());
        m_lastRowFormatted = std::max(m_lastRowFormatted, index.row());
        if (c.text)
            return c.text(TGridRow(*m_dataSet, *row, index.row()));
        if (tick)
            return {};
        return DbText(TGridRow(*m_dataSet, *row, index.row()).value(field));
    }
    case Qt::CheckStateRole:
        // A null Boolean shows as unchecked.
        if (tick)
            return TGridRow(*m_dataSet, *row, index.row()).value(field).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case ColourRole:
        if (c.colour)
            if (const std::optional<TColor> colour = c.colour(TGridRow(*m_dataSet, *row, index.row())))
                return *colour;
        return {};
    case KeyRole: return keyOf(index.row());
    default: return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? m_columns[static_cast<size_t>(section)].caption : QString();
    // The row indicator: a mark on the current row.
    return m_selection.currentIndex().row() == section ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- selection ----

QVariant TGridModel::keyOf(int row) const
{
    return keyAt(row, m_dataSet->fieldIndex(m_keyField));
}

// Takes the field index ready-made, so loops over many rows look the key field up once. A missing
// key field or row gives an invalid value.
QVariant TGridModel::keyAt(int row, int field) const
{
    const DataRow *data = field >= 0 ? rowAt(row) : nullptr;
    return data && field < static_cast<int>(data->size()) ? (*data)[static_cast<size_t>(field)] : QVariant();
}

// Scans from the top and returns the first match among the rows the grid has now. Comparing as
// text lets the number 12 find a key stored as "12"; a null key finds nothing.
int TGridModel::rowOfKey(const QVariant &key) const
{
    const int field = m_dataSet->fieldIndex(m_keyField);
    if (field < 0 || key.isNull())
        return -1;
    const QString wanted = KeyText(key);
    for (int r = 0; r < m_rows; ++r)
        if (KeyText(keyAt(r, field)) == wanted)
            return r;
    return -1;
}

void TGridModel::takeSelectedKeys()
{
    QList<int> rows;
    for (const QItemSelectionRange &range : m_selection.selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << r;
    // Selection ranges can overlap and come in any order; sorting and removing duplicates gives
    // one key per row, from top to bottom.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_selectedKeys.clear();
    m_selectedKeys.reserve(rows.size());
    const int field = m_dataSet->fieldIndex(m_keyField);
    // Without a key field this adds an invalid value per row: the count stays right, but
    // selectKeys() cannot restore those rows.
    for (int r : rows)
        m_selectedKeys << keyAt(r, field);
}

void TGridModel::selectKeys(const QVariantList &keys)
{
    const int field = m_dataSet->fieldIndex(m_keyField);
    QSet<QString> wanted;
    for (const QVariant &key : keys)
        if (!key.isNull())
            wanted.insert(KeyText(key));
    QItemSelection selection;
    if (field >= 0 && !wanted.isEmpty() && columnCount() > 0) {
        // One range per run of neighbouring rows.
        int runStart = -1;
        // Runs one step past the last row, where keyAt() gives an invalid value and so closes a
        // run that reaches the end: with rows 2 to 4 of five wanted, the range 2 to 4 is added at
        // r = 5.
        for (int r = 0; r <= m_rows; ++r) {
            const QVariant have = keyAt(r, field);
            const bool hit = have.isValid() && wanted.contains(KeyText(have));
            if (hit && runStart < 0)
                runStart = r;
            if (!hit && runStart >= 0) {
                selection.select(index(runStart, 0), index(r - 1, columnCount() - 1));
                runStart = -1;
            }
        }
    }
    // Also runs with an empty selection, which deselects everything when no key is found. A
    // resulting change signal refills m_selectedKeys through takeSelectedKeys().
    m_selection.select(selection, QItemSelectionModel::ClearAndSelect);
}

bool TGridModel::setCurrentKey(const QVariant &key)
{
    const int row = rowOfKey(key);
    if (row < 0 || columnCount() == 0)
        return false;
    // NoUpdate moves the current row without touching the selected rows, so reset() can restore
    // the two one after the other.
    m_selection.setCurrentIndex(index(row, 0), QItemSelectionModel::NoUpdate);
    return true;
}

void TGridModel::currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_currentKey = current.isValid() ? keyOf(current.row()) : QVariant();
    // moveTo() counts from 1 and in the dataset's order, hence the detour through m_sorted: with
    // 1, 0, 2 in it, choosing grid row 0 calls moveTo(2).
    if (current.isValid() && !m_keepCursor) {
        const size_t row = static_cast<size_t>(current.row());
        if (m_sorted.empty() || row < m_sorted.size())
            m_dataSet->moveTo((m_sorted.empty() ? current.row() : m_sorted[row]) + 1);
    }
    // The current-row mark is header text, so both the row it leaves and the row it reaches must
    // be redrawn.
    if (previous.isValid())
        emit headerDataChanged(Qt::Vertical, previous.row(), previous.row());
    if (current.isValid())
        emit headerDataChanged(Qt::Vertical, current.row(), current.row());
}

// ---- figures ----

qint64 TGridModel::rowsRead() const
{
    return m_query ? m_query->rowsRead() : 0;
}

void TGridModel::resetCounters()
{
    m_cellsFormatted = 0;
    // -1 stands for no row formatted since the reset; data() tests for it before taking the
    // minimum.
    m_firstRowFormatted = -1;
    m_lastRowFormatted = -1;
}
