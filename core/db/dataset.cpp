/*
 * Keeps a table of rows in memory with one cursor, which callers walk, search, filter, sort and
 * edit. A row has an id, its slot in m_rows or its row number in a shown source; m_natural lists
 * the ids in append order, m_order in key order, and the filtered view is a cached subset of one
 * of them. The cursor m_pos is a position in view(), so a change of order or filter has to place
 * it again. An edit works on m_buffer and reaches the stored row in post(), which also updates the
 * lists. Loading adds rows without touching order or cursor, so finishLoading or finishAppending
 * must follow it.
 */
#include "core/db/dataset.h"

#include "core/db/dbvalues.h"

#include <algorithm>
#include <numeric>

// ---- TRowArena ----

void *TRowArena::allocate(size_t bytes)
{
    // Sizes are rounded up so that the next piece starts aligned too: with an alignment of 16, a
    // request for 40 bytes takes 48.
    constexpr size_t align = alignof(std::max_align_t);
    bytes = (bytes + align - 1) / align * align;
    // The search starts at the current block; the unused tails of earlier blocks stay unused until
    // rewind().
    while (m_current < m_blocks.size()) {
        Block &block = m_blocks[m_current];
        if (m_used + bytes <= block.size) {
            void *p = block.memory.get() + m_used;
            m_used += bytes;
            return p;
        }
        // A block kept from before that is too small for what is left: go on with the next one.
        ++m_current;
        m_used = 0;
    }
    // Blocks grow with the dataset, from a few rows' worth to a megabyte.
    constexpr size_t first = 16 * 1024, largest = 1024 * 1024;
    // Sizes run 16 KB, 32 KB, 64 KB and so on up to 1 MB. A request larger than that gets a block
    // of just its own size, and the block after it is 1 MB again.
    const size_t size = std::max(bytes, m_blocks.empty() ? first : std::min(largest, m_blocks.back().size * 2));
    m_blocks.push_back({std::make_unique_for_overwrite<char[]>(size), size});
    m_current = m_blocks.size() - 1;
    m_used = bytes;
    return m_blocks.back().memory.get();
}

void TRowArena::rewind()
{
    // The blocks are kept and handed out again from the start, so nothing allocated earlier may
    // still be in use. openEmpty checks this before it calls here.
    m_current = 0;
    m_used = 0;
}

// ---- TField ----

QVariant TField::value() const
{
    // A field holds no value itself. It reads through the dataset at the cursor, or from the edit
    // buffer, so the same TField follows the cursor from row to row.
    return m_dataSet->value(m_index);
}

bool TField::isNull() const
{
    return value().isNull();
}

QString TField::asString() const
{
    return DbText(value());
}

int TField::asInteger() const
{
    // The cast has no range check: a value that does not fit an int must be read with asLargeInt.
    return static_cast<int>(asLargeInt());
}

qint64 TField::asLargeInt() const
{
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::Double:
    // Fractions are rounded, not cut off: 2.7 gives 3.
    case QMetaType::Float: return qRound64(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // Text must be a whole number once trimmed: " 12 " gives 12, while "12.5" and "abc" give
        // 0.
        return ok ? n : 0;
    }
    default: return v.toLongLong();
    }
}

double TField::asFloat() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

bool TField::asBoolean() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        // Narrower than QVariant's own rule, which takes nearly any non-empty text as true: here
        // "TRUE" and "2" are true, while "yes" and "0" are false.
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.toLongLong() != 0;
    }
    return v.toBool();
}

QDateTime TField::asDateTime() const
{
    return DbDateTime(value());
}

QByteArray TField::asBytes() const
{
    return value().toByteArray();
}

bool TField::setValue(const QVariant &value)
{
    // The dataset converts the value and, when it is browsing, puts the current record into edit
    // state first. False means that the value was refused.
    return m_dataSet->setValue(m_index, value);
}

// ---- TDataSet: structure ----

void TDataSet::setFields(std::vector<FieldDef> fields)
{
    m_fields = std::move(fields);
    // Names are stored in lower case, which makes fieldIndex ignore case. Of two fields with the
    // same name, the later one is found.
    m_fieldByName.clear();
    for (int i = 0; i < fieldCount(); ++i)
        m_fieldByName.insert(m_fields[i].name.toLower(), i);
    // The key holds field positions, which belong to the old field list, so it is resolved again
    // from the names. If a name is gone, the key is empty and rows show in append order. m_order
    // is not rebuilt here; finishLoading or setOrder does that.
    m_key = {};
    m_key.texts = m_orderFields.texts;
    for (int f : resolveFields(m_orderFields.fields)) {
        m_key.fields.push_back(f);
        m_key.types.push_back(m_fields[f].type);
    }
    changed();
}

int TDataSet::fieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.toLower(), -1);
}

std::vector<int> TDataSet::resolveFields(const QString &names) const
{
    // One unknown name makes the whole result empty. Callers take that as "no order" or "not
    // found" and never work with part of a key.
    std::vector<int> out;
    for (const QString &part : names.split(';', Qt::SkipEmptyParts)) {
        const int i = fieldIndex(part.trimmed());
        if (i < 0)
            return {};
        out.push_back(i);
    }
    return out;
}

void TDataSet::close()
{
    // An edit under way is dropped without a post. The fields, the index definitions, the active
    // order and the filter stay, so a dataset opened again shows its new rows the same way.
    m_state = State::Inactive;
    m_rows.clear();
    m_freeSlots.clear();
    m_source.reset();
    for (MadeRow &made : m_madeRows)
        made = {};
    m_natural.clear();
    m_order.clear();
    m_buffer.clear();
    m_editId = -1;
    // Auto numbers start from 1 again with the next rows.
    m_nextAuto = 1;
    invalidateView();
    m_pos = -1;
    m_eof = m_bof = true;
    m_arena.reset();
    changed();
}

void TDataSet::openEmpty()
{
    // Taken out before close(), which would otherwise let go of it. A use count above one means
    // that something, such as a row, still holds this memory; then it is left alone and newRow
    // makes a new arena.
    std::shared_ptr<TRowArena> memory = std::move(m_arena);
    close();
    // With no row left in it, the row memory serves the next rows.
    if (memory && memory.use_count() == 1) {
        memory->rewind();
        m_arena = std::move(memory);
    }
    m_state = State::Browse;
}

DataRow TDataSet::newRow()
{
    // The arena is made with the first row, so a dataset that stays empty costs no block.
    if (!m_arena)
        m_arena = std::make_shared<TRowArena>();
    return DataRow(m_fields.size(), TRowAllocator<QVariant>(m_arena));
}

void TDataSet::appendLoadedRow(DataRow row)
{
    // Own rows and a shown source cannot be mixed, because an id means a slot in one case and a
    // source row in the other. The source is therefore copied into m_rows first.
    detachSource();
    // A short row is filled up with nulls and a long one is cut, so each field position can be
    // read without a check.
    row.resize(m_fields.size());
    m_natural.push_back(allocateRow(std::move(row)));
}

void TDataSet::reserveRows(size_t count)
{
    // The count is for rows still to come and is added to those already there.
    m_rows.reserve(m_rows.size() + count);
    m_natural.reserve(m_natural.size() + count);
}

DataRow &TDataSet::appendLoadedRow()
{
    detachSource();
    // The caller fills the returned row in place. The reference holds only until the next row is
    // added, since m_rows may then move its contents.
    const int id = allocateRow(newRow());
    m_natural.push_back(id);
    return m_rows[id];
}

void TDataSet::showRows(std::unique_ptr<TRowSource> source)
{
    openEmpty();
    // A null source gives an open dataset without rows.
    const size_t count = source ? source->rowCount() : 0;
    m_source = std::move(source);
    // m_rows stays empty in this mode: the ids 0 to count - 1 are the row numbers of the source,
    // and values are read from it when asked for.
    m_natural.resize(count);
    std::iota(m_natural.begin(), m_natural.end(), 0);
    // Shown rows without a number of their own count as 1 to count in an Auto field, so after five
    // of them the first appended row gets 6.
    m_nextAuto = static_cast<qint64>(count) + 1;
    finishLoading();
}

const DataRow &TDataSet::storedRow(int id) const
{
    if (!m_source)
        return m_rows[id];
    // Rows made from the source sit in a small ring. The returned reference is good until the ring
    // comes round to that entry again, so a caller that needs a row for longer must copy it.
    for (const MadeRow &made : m_madeRows)
        if (made.id == id)
            return made.row;
    MadeRow &made = m_madeRows[m_nextMade];
    m_nextMade = (m_nextMade + 1) % m_madeRows.size();
    made.id = id;
    made.row.resize(m_fields.size());
    fillFromSource(id, made.row);
    return made.row;
}

QVariant TDataSet::storedValue(int id, int field) const
{
    return m_source ? sourceValue(id, field) : m_rows[id][field];
}

QVariant TDataSet::sourceValue(int id, int field) const
{
    const FieldDef &def = m_fields[field];
    QVariant value = m_source->value(static_cast<size_t>(id), field);
    if (def.type == FieldType::Auto && value.isNull())
        return id + 1; // numbered in row order, as a loaded table numbers them
    if (storesAsIs(def, value))
        return value;
    bool ok = false;
    value = coerce(def, value, &ok);
    // A source value that cannot be converted, such as "abc" in an integer field, reads as null.
    return ok ? value : QVariant();
}

void TDataSet::fillFromSource(int id, DataRow &row) const
{
    for (int f = 0; f < fieldCount(); ++f)
        row[f] = sourceValue(id, f);
}

bool TDataSet::sourceRowsGone() const
{
    // m_natural keeps the count from the time of showRows, while the source may have lost rows
    // since: ten then and seven now means that ids 7, 8 and 9 can no longer be read.
    return m_source && m_source->rowCount() < m_natural.size();
}

void TDataSet::detachSource()
{
    // Called before anything that changes rows; it does nothing when the rows are already the
    // dataset's own.
    if (!m_source)
        return;
    if (sourceRowsGone()) {
        // The rows of a shown source are numbered in their order: those that remain are the first ones.
        const size_t remaining = m_source->rowCount();
        m_natural.resize(remaining);
        std::erase_if(m_order, [remaining](int id) { return static_cast<size_t>(id) >= remaining; });
        invalidateView();
        clampCursor();
    }
    // The rows are built aside while the source can still be read. Source row n becomes slot n, so
    // the ids in m_natural, m_order and a valid filtered view keep their meaning.
    std::vector<DataRow> rows;
    rows.reserve(m_natural.size());
    for (size_t id = 0; id < m_natural.size(); ++id) {
        DataRow row = newRow();
        fillFromSource(static_cast<int>(id), row);
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_source.reset();
    for (MadeRow &made : m_madeRows)
        made = {};
}

void TDataSet::finishLoading()
{
    // The order of these steps matters: first() counts the rows through view(), which needs the
    // new order and no stale cache, and observers are told when the cursor is in place.
    rebuildOrder();
    invalidateView();
    first();
    changed();
}

void TDataSet::finishAppending(int appended)
{
    // With 100 rows of which 3 were appended, only positions 97 to 99 are tested against the
    // filter. A filtered view that is not valid needs nothing, as it is built from all rows when
    // next asked for.
    if (m_key.fields.empty()) {
        // Append order: the new rows join the end of the view and every position stays.
        if (m_filter && m_viewValid)
            for (size_t i = m_natural.size() - static_cast<size_t>(std::clamp(appended, 0, static_cast<int>(m_natural.size())));
                 i < m_natural.size(); ++i)
                if (m_filter(storedRow(m_natural[i])))
                    m_filteredView.push_back(m_natural[i]);
        // A dataset that showed no row had no cursor position to keep, so it starts on the first
        // one.
        if (m_pos < 0 && recordCount() > 0)
            first();
        changed();
        return;
    }
    setOrder(m_key.fields, m_key.texts); // sorted anew, the cursor on its record
}

int TDataSet::allocateRow(DataRow row)
{
    // Slots of deleted rows are used again and rows are never moved together, so the ids of the
    // other rows stay good. After a delete, an old id may come to stand for a new row.
    if (!m_freeSlots.empty()) {
        const int id = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_rows[id] = std::move(row);
        return id;
    }
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size()) - 1;
}

// ---- order ----

namespace {

template <class T> int CompareInPlace(const QVariant &a, const QVariant &b)
{
    // Reads the variants' storage directly, so both must be non-null and hold exactly T.
    // compareValues checks this before it calls.
    const T x = *static_cast<const T *>(a.constData()), y = *static_cast<const T *>(b.constData());
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

int TDataSet::compareValues(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Two values of the type the field keeps compare in place, without a conversion: ordering a loaded
    // table compares its rows' keys a few hundred thousand times.
    const QVariant::Private &da = a.data_ptr(), &db = b.data_ptr();
    // When both variants have the same stored type but it does not suit the field type, none of
    // the cases below applies and the slower conversions further down decide.
    if (!da.is_null && !db.is_null && da.typeInterface() == db.typeInterface()) {
        const QtPrivate::QMetaTypeInterface *kind = da.typeInterface();
        const bool integral = type == FieldType::Auto || type == FieldType::Integer || type == FieldType::SmallInt
                              || type == FieldType::LargeInt || type == FieldType::Boolean;
        if (kind == QMetaType::fromType<int>().iface() && integral)
            return CompareInPlace<int>(a, b);
        if (kind == QMetaType::fromType<qlonglong>().iface() && integral)
            return CompareInPlace<qlonglong>(a, b);
        if (kind == QMetaType::fromType<double>().iface() && type == FieldType::Float)
            return CompareInPlace<double>(a, b);
        if (kind == QMetaType::fromType<QString>().iface() && (type == FieldType::String || type == FieldType::Blob)) {
            const QString &x = *static_cast<const QString *>(a.constData()), &y = *static_cast<const QString *>(b.constData());
            // Rows of one department or day share the very same text: equal without a look at its letters.
            if (x.constData() == y.constData() && x.size() == y.size())
                return 0;
            const int c = QString::compare(x, y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }
    // Two nulls are equal and a null comes before any value, so rows with an empty key stand first
    // in an index.
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::Auto:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Boolean: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::DateTime:
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // If either side is not a real date and time, both are compared as their DbText form. The
        // result may be any positive or negative number; callers look at its sign alone.
        return DbText(a).compare(DbText(b));
    case FieldType::String:
    case FieldType::Blob: break;
    }
    const int c = a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TDataSet::compareIds(int a, int b) const
{
    if (!m_source)
        return compareRows(m_rows[a], m_rows[b]);
    // Only the key fields are read from the source. Making whole rows through storedRow would push
    // rows out of its small ring at each step of a sort.
    for (size_t i = 0; i < m_key.fields.size(); ++i) {
        const int f = m_key.fields[i];
        if (const int c =
                compareValues(m_key.types[i], sourceValue(a, f), sourceValue(b, f), m_key.texts == TextOrder::CaseInsensitive))
            return c;
    }
    // Zero means equal keys, not the same row. The stable sort and the upper_bound inserts then
    // keep equals in the order in which they came.
    return 0;
}

int TDataSet::compareRows(const DataRow &a, const DataRow &b) const
{
    for (size_t i = 0; i < m_key.fields.size(); ++i) {
        const int f = m_key.fields[i];
        if (const int c = compareValues(m_key.types[i], a[f], b[f], m_key.texts == TextOrder::CaseInsensitive))
            return c;
    }
    return 0;
}

void TDataSet::addIndex(const QString &name, const QString &fields, TextOrder texts)
{
    // This only records the definition, replacing one of the same name; rows are not reordered
    // until setIndexName chooses it.
    m_indexes.insert(name.toLower(), IndexDef{fields, texts});
}

bool TDataSet::setIndexName(const QString &name)
{
    // An empty name goes back to append order.
    if (name.isEmpty()) {
        m_indexName.clear();
        m_orderFields = {};
        setOrder({}, TextOrder::CaseSensitive);
        return true;
    }
    const auto it = m_indexes.constFind(name.toLower());
    if (it == m_indexes.constEnd())
        return false;
    // The fields are resolved before anything is changed, so an unknown index or field returns
    // false and leaves the present order in force.
    const std::vector<int> fields = resolveFields(it->fields);
    if (fields.empty())
        return false;
    m_indexName = name;
    m_orderFields = *it;
    setOrder(fields, it->texts);
    return true;
}

void TDataSet::setIndexFieldNames(const QString &fields, TextOrder texts)
{
    m_indexName.clear();
    // The names are kept even if they do not resolve now. Rows then show in append order, and a
    // later setFields tries the names again.
    m_orderFields = IndexDef{fields, texts};
    setOrder(resolveFields(fields), texts);
}

QStringList TDataSet::indexFields() const
{
    QStringList names;
    for (int f : m_key.fields)
        names << m_fields[f].name;
    return names;
}

void TDataSet::setOrder(std::vector<int> fields, TextOrder texts)
{
    // The cursor should stay on its record, not on its position: a record at position 5 that sorts
    // to position 2 takes the cursor with it. During an edit no id is kept and the position is
    // just held within range.
    const DataRow *current = currentRow();
    const int currentId = (current && m_state == State::Browse) ? view()[m_pos] : -1;
    m_key.fields = std::move(fields);
    m_key.texts = texts;
    m_key.types.clear();
    for (int f : m_key.fields)
        m_key.types.push_back(m_fields[f].type);
    rebuildOrder();
    invalidateView();
    if (currentId >= 0)
        positionOn(currentId);
    else
        clampCursor();
    changed();
}

void TDataSet::rebuildOrder()
{
    // Without a key m_order stays empty and orderedView uses m_natural instead.
    m_order.clear();
    if (m_key.fields.empty())
        return;
    // Sorting starts from append order each time, so rows with equal keys stand in the order they
    // were added, whatever order was active before.
    m_order = m_natural;
    const auto less = [this](int a, int b) { return compareIds(a, b) < 0; };
    // Rows loaded in their order already keep it without a sort.
    if (!std::is_sorted(m_order.begin(), m_order.end(), less))
        std::stable_sort(m_order.begin(), m_order.end(), less);
}

void TDataSet::insertIntoOrder(int id)
{
    if (m_key.fields.empty())
        return;
    // The row goes behind its equals: a new key 2 among 1, 2, 2, 3 lands just before the 3. The
    // comparison reads the row by its id, so its values must already be in its slot.
    const auto pos = std::upper_bound(m_order.begin(), m_order.end(), id, [this](int x, int y) { return compareIds(x, y) < 0; });
    m_order.insert(pos, id);
}

void TDataSet::removeFromOrder(int id)
{
    if (m_key.fields.empty())
        return;
    // The search compares by the stored values, so this must run while the row still has the key
    // it was ordered under. Within the run of equal keys, the id picks out the row itself.
    auto [lo, hi] = std::equal_range(m_order.begin(), m_order.end(), id, [this](int x, int y) { return compareIds(x, y) < 0; });
    const auto it = std::find(lo, hi, id);
    if (it != hi)
        m_order.erase(it);
    else
        m_order.erase(std::find(m_order.begin(), m_order.end(), id)); // only if the order was disturbed
}

// ---- view and cursor ----

const std::vector<int> &TDataSet::view() const
{
    // Two steps lie behind each view: orderedView applies order and filter, and the part below
    // hides rows that a shown source has lost since.
    const std::vector<int> &ordered = orderedView();
    if (!sourceRowsGone())
        return ordered;
    const size_t remaining = m_source->rowCount();
    // The shortened list is cached under the number of rows remaining, so it is built again only
    // when that number changes or the view is invalidated.
    if (!m_liveValid || m_liveRows != remaining) {
        m_liveView.clear();
        for (int id : ordered)
            if (static_cast<size_t>(id) < remaining)
                m_liveView.push_back(id);
        m_liveRows = remaining;
        m_liveValid = true;
    }
    return m_liveView;
}

const std::vector<int> &TDataSet::orderedView() const
{
    const std::vector<int> &base = m_key.fields.empty() ? m_natural : m_order;
    if (!m_filter)
        return base;
    // The filtered list is built at the first request after invalidateView. Until then posts and
    // deletes leave it alone, and afterwards they keep it up to date themselves.
    if (!m_viewValid) {
        m_filteredView.clear();
        std::vector<int>::const_iterator from, to;
        if (indexedRange(from, to)) {
            m_filteredView.assign(from, to);
        } else {
            for (int id : base)
                if (m_filter(storedRow(id)))
                    m_filteredView.push_back(id);
        }
        m_viewValid = true;
    }
    return m_filteredView;
}

// The rows of an equality filter on the leading fields of the active index: the run of the index whose
// leading fields compare equal to the wanted values, the same rows in the same order as a scan finds.
bool TDataSet::indexedRange(std::vector<int>::const_iterator &from, std::vector<int>::const_iterator &to) const
{
    const size_t k = m_equality.fields.size();
    // Texts equal but for case lie mixed in an order that ignores case, so an exact filter scans.
    if (k == 0 || k > m_key.fields.size() || m_key.texts == TextOrder::CaseInsensitive)
        return false;
    // The filter may name its fields in another order than the index. For the key a;b;c and the
    // filter "b=2 and a=1", wanted is {1, 0}: the value for a is second in the filter, the value
    // for b first.
    std::vector<int> wanted(k, -1); // position in m_equality of the value for key field i
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = 0; j < k; ++j)
            if (m_equality.fields[j] == m_key.fields[i])
                wanted[i] = static_cast<int>(j);
        // A filter on b alone does not fit the key a;b, because rows with equal b are not together
        // there.
        if (wanted[i] < 0)
            return false;
    }
    const auto comparePrefix = [&](int id) {
        for (size_t i = 0; i < k; ++i)
            if (const int c = compareValues(m_key.types[i], storedValue(id, m_key.fields[i]), m_equality.values[wanted[i]]))
                return c;
        return 0;
    };
    // Two binary searches find the run: first the end of the rows below the wanted values, then,
    // from there, the end of the equal ones. No match gives an empty range, which is still a full
    // answer and needs no scan.
    from = std::partition_point(m_order.begin(), m_order.end(), [&](int id) { return comparePrefix(id) < 0; });
    to = std::partition_point(from, m_order.cend(), [&](int id) { return comparePrefix(id) == 0; });
    return true;
}

// Keeps a valid filtered view in step with one posted row: in index order, or at the given place
// (append order: -1 for the end).
void TDataSet::insertIntoFilteredView(int id, int at)
{
    if (!m_key.fields.empty()) {
        // The view is sorted like m_order, so a row goes behind its equals here too and both lists
        // agree.
        const auto pos = std::upper_bound(m_filteredView.begin(), m_filteredView.end(), id,
                                          [this](int x, int y) { return compareIds(x, y) < 0; });
        m_filteredView.insert(pos, id);
    } else if (at < 0 || at > static_cast<int>(m_filteredView.size())) {
        m_filteredView.push_back(id);
    } else {
        m_filteredView.insert(m_filteredView.begin() + at, id);
    }
}

void TDataSet::invalidateView()
{
    // Both caches come from the same lists, so they are dropped together.
    m_viewValid = false;
    m_liveValid = false;
}

bool TDataSet::passesFilter(const DataRow &row) const
{
    return !m_filter || m_filter(row);
}

int TDataSet::recordCount() const
{
    // Counts the rows that pass the filter, not those stored; a closed dataset has 0.
    return isOpen() ? static_cast<int>(view().size()) : 0;
}

int TDataSet::recNo() const
{
    // Counts from 1, whereas m_pos counts from 0; 0 means that there is no current record.
    return (m_pos >= 0 && m_pos < recordCount()) ? m_pos + 1 : 0;
}

void TDataSet::clampCursor()
{
    const int n = recordCount();
    if (n == 0) {
        m_pos = -1;
        m_eof = m_bof = true;
        return;
    }
    if (m_pos < 0)
        m_pos = 0;
    // If the last of five rows goes, m_pos is 4 with four rows left: the cursor moves to 3 and
    // m_eof is set.
    if (m_pos >= n) {
        m_pos = n - 1;
        m_eof = true;
    } else {
        m_eof = false;
    }
    m_bof = false;
}

void TDataSet::positionOn(int id)
{
    const std::vector<int> &v = view();
    // Most simply, the record is still where the cursor stands, and no search is needed.
    if (m_pos >= 0 && m_pos < static_cast<int>(v.size()) && v[m_pos] == id) {
        m_eof = m_bof = false;
        return;
    }
    auto it = v.end();
    if (!m_key.fields.empty()) {
        // In key order a binary search finds the run of equal keys, and only that run is looked
        // through for the id.
        auto [lo, hi] = std::equal_range(v.begin(), v.end(), id, [this](int x, int y) { return compareIds(x, y) < 0; });
        it = std::find(lo, hi, id);
        if (it == hi)
            it = v.end();
    } else {
        // In append order the search runs from the end, where a record just posted stands. The
        // base() of a reverse iterator lies one past its element, hence the std::prev.
        const auto rit = std::find(v.rbegin(), v.rend(), id);
        if (rit != v.rend())
            it = std::prev(rit.base());
    }
    if (it != v.end()) {
        m_pos = static_cast<int>(it - v.begin());
        m_eof = m_bof = false;
    } else {
        // The row is not in the view, for instance because the filter hides it, so the cursor
        // keeps its position number as far as there are rows.
        clampCursor();
    }
}

void TDataSet::first()
{
    // Moving the cursor stores an edit under way instead of losing it; last, next and prior do the
    // same. It comes before the count, since the post may change the number of visible rows.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_pos = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_pos < 0;
}

void TDataSet::last()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_pos = recordCount() - 1;
    // Standing on the last row is not yet the end: m_eof is set once next() finds no further row.
    m_eof = m_pos < 0;
    m_bof = m_pos < 0;
}

void TDataSet::next()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // At the last row the cursor stays and m_eof is raised, so a loop from first() until the end
    // sees three rows in three rounds, and the last record can still be read after it.
    if (m_pos + 1 < recordCount()) {
        ++m_pos;
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = false;
}

void TDataSet::prior()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The mirror of next(): on the first row the cursor stays and m_bof is set.
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
    } else {
        m_bof = true;
    }
    m_eof = false;
}

bool TDataSet::moveTo(int recNo)
{
    // The number counts from 1 within the present view; one out of range leaves the cursor where
    // it was.
    if (recNo < 1 || recNo > recordCount())
        return false;
    m_pos = recNo - 1;
    m_eof = m_bof = false;
    return true;
}

const DataRow *TDataSet::currentRow() const
{
    // During an edit or insert the buffer is the current row, so reads give the values not yet
    // posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_buffer;
    if (!isOpen() || m_pos < 0)
        return nullptr;
    const std::vector<int> &v = view();
    if (m_pos >= static_cast<int>(v.size()))
        return nullptr;
    return &storedRow(v[m_pos]);
}

const DataRow *TDataSet::rowAt(int position) const
{
    // Positions count from 0 here. The stored row is given even while it is being edited; the
    // buffer is not looked at.
    if (!isOpen() || position < 0)
        return nullptr;
    const std::vector<int> &v = view();
    return position < static_cast<int>(v.size()) ? &storedRow(v[position]) : nullptr;
}

int TDataSet::rowIdAt(int position) const
{
    if (!isOpen() || position < 0)
        return -1;
    const std::vector<int> &v = view();
    return position < static_cast<int>(v.size()) ? v[position] : -1;
}

QVariant TDataSet::valueOfRow(int rowId, int field) const
{
    // The id is checked against the stored rows, not the view, so a row that the filter hides can
    // be read too.
    const size_t rows = m_source ? std::min(m_natural.size(), m_source->rowCount()) : m_rows.size();
    if (rowId < 0 || static_cast<size_t>(rowId) >= rows || field < 0 || field >= fieldCount())
        return {};
    if (!m_source && static_cast<size_t>(field) >= m_rows[rowId].size())
        return {}; // a deleted row
    return storedValue(rowId, field);
}

QVariant TDataSet::valueAt(int position, int field) const
{
    if (!isOpen() || position < 0 || field < 0 || field >= fieldCount())
        return {};
    const std::vector<int> &v = view();
    return position < static_cast<int>(v.size()) ? storedValue(v[position], field) : QVariant();
}

QVariant TDataSet::value(int field) const
{
    if (m_source && m_state == State::Browse) {
        // Read where the row is, so that a change of the shown rows is seen at once.
        const int id = rowIdAt(m_pos);
        return id >= 0 && field >= 0 && field < fieldCount() ? sourceValue(id, field) : QVariant();
    }
    const DataRow *row = currentRow();
    // The row's own size is the limit, which also covers an edit buffer of another length than the
    // field list.
    if (!row || field < 0 || field >= static_cast<int>(row->size()))
        return {};
    return (*row)[field];
}

// ---- filter ----

QVariant TDataSet::filterLiteral(const QString &text, bool *ok)
{
    *ok = true;
    // The outer quotes go and a doubled quote inside stands for one: 'it''s' gives it's. The
    // quotes also make 'null' a text, unlike the bare word below.
    if (text.size() >= 2 && text.startsWith('\'') && text.endsWith('\''))
        return text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return {};
    bool number = false;
    const double d = text.toDouble(&number);
    // Anything that is neither quoted, null nor a number is refused, and that makes the whole
    // filter invalid.
    if (!number)
        *ok = false;
    return d;
}

void TDataSet::setFilter(const QString &expression)
{
    if (expression.trimmed().isEmpty()) {
        clearFilter();
        return;
    }
    // Tokens: names, quoted texts, numbers, operators.
    QStringList tokens;
    const QString s = expression;
    // For example, a='x y' and b>=3 becomes the seven tokens a, =, 'x y', and, b, >=, 3.
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'') {
            qsizetype j = i + 1;
            while (j < s.size()) {
                // A doubled quote belongs to the text, so both characters are passed over together
                // and the token goes on.
                if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'')
                    j += 2;
                else if (s[j] == '\'')
                    break;
                else
                    ++j;
            }
            tokens << s.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '<' || c == '>' || c == '=') {
            qsizetype j = i + 1;
            // Takes a second character for <=, >= and <>. A == is read as one token as well, but
            // is not among the known operators and so invalidates the filter.
            if (j < s.size() && (s[j] == '=' || (c == '<' && s[j] == '>')))
                ++j;
            tokens << s.mid(i, j - i);
            i = j;
        } else {
            qsizetype j = i;
            while (j < s.size() && !s[j].isSpace() && s[j] != '<' && s[j] != '>' && s[j] != '=' && s[j] != '\'')
                ++j;
            tokens << s.mid(i, j - i);
            i = j;
        }
    }

    struct Compare
    {
        int field;
        FieldType type;
        QString op;
        QVariant literal;
    };
    // The inner lists are joined by "and", the outer list by "or", so "and" binds tighter: a=1 and
    // b=2 or c=3 becomes {a=1, b=2}, {c=3}. Parentheses are not understood.
    std::vector<std::vector<Compare>> alternatives(1);
    bool valid = true;
    for (qsizetype i = 0; valid && i < tokens.size();) {
        // A condition is three tokens, name, operator and value, so fewer than three left is an
        // error.
        if (i + 2 >= tokens.size()) {
            valid = false;
            break;
        }
        const int field = fieldIndex(tokens[i]);
        const QString op = tokens[i + 1];
        bool ok = false;
        const QVariant literal = filterLiteral(tokens[i + 2], &ok);
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (field < 0 || !ok || !ops.contains(op)) {
            valid = false;
            break;
        }
        const FieldDef &def = m_fields[field];
        // The value takes on the field's type once, here, so that the test of each row can compare
        // without converting: the 3 read as a double becomes an int for an integer field.
        alternatives.back().push_back({field, def.type, op, literal.isNull() ? QVariant() : coerce(def, literal)});
        i += 3;
        if (i < tokens.size()) {
            const QString joiner = tokens[i].toLower();
            if (joiner == QLatin1String("or"))
                alternatives.emplace_back();
            else if (joiner != QLatin1String("and"))
                valid = false;
            ++i;
            // A joiner must be followed by another condition, so "a=1 and" is invalid.
            if (i >= tokens.size())
                valid = false;
        }
    }
    if (!valid) {
        // An expression that cannot be read shows no rows, rather than all of them as if
        // unfiltered.
        setFilterPredicate([](const DataRow &) { return false; });
        return;
    }
    EqualityFilter equality;
    // Only conditions joined by "and", each an = with a non-null value and each on a different
    // field, can be answered from an index. Anything else leaves the equality list empty, and
    // orderedView then tests row by row.
    if (alternatives.size() == 1) {
        for (const Compare &t : alternatives.front()) {
            const bool repeated = std::find(equality.fields.begin(), equality.fields.end(), t.field) != equality.fields.end();
            if (t.op != QLatin1String("=") || t.literal.isNull() || repeated) {
                equality = {};
                break;
            }
            equality.fields.push_back(t.field);
            equality.values << t.literal;
        }
    }
    // The predicate keeps its own copy of the conditions with field positions, not names, so the
    // filter must be set again if setFields moves the fields.
    applyFilter(
        [alternatives](const DataRow &row) {
            for (const auto &terms : alternatives) {
                bool all = true;
                for (const Compare &t : terms) {
                    const QVariant &v = row[t.field];
                    bool match;
                    if (t.literal.isNull()) {
                        // With null as the value, = picks the empty fields and any other operator
                        // the filled ones.
                        match = (t.op == QLatin1String("=")) == v.isNull();
                    } else if (v.isNull()) {
                        // An empty field matches no condition with a value, not even <>: b<>3
                        // leaves out the rows where b is null.
                        match = false;
                    } else {
                        const int c = compareValues(t.type, v, t.literal);
                        if (t.op == QLatin1String("="))
                            match = c == 0;
                        else if (t.op == QLatin1String("<>"))
                            match = c != 0;
                        else if (t.op == QLatin1String("<"))
                            match = c < 0;
                        else if (t.op == QLatin1String(">"))
                            match = c > 0;
                        else if (t.op == QLatin1String("<="))
                            match = c <= 0;
                        else
                            match = c >= 0;
                    }
                    if (!match) {
                        all = false;
                        break;
                    }
                }
                if (all)
                    return true;
            }
            return false;
        },
        std::move(equality));
}

void TDataSet::setFilterPredicate(RowPredicate predicate)
{
    // What a ready-made predicate tests is unknown here, so it comes without equality fields and
    // is run on each row.
    applyFilter(std::move(predicate), {});
}

void TDataSet::applyFilter(RowPredicate predicate, EqualityFilter equality)
{
    // The edit is posted while the old filter and its view still fit the cursor.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_filter = std::move(predicate);
    // The equality fields describe the predicate and must not outlive it, or indexedRange would
    // answer for a filter no longer set.
    m_equality = m_filter ? std::move(equality) : EqualityFilter();
    invalidateView();
    first();
    changed();
}

void TDataSet::clearFilter()
{
    setFilterPredicate(nullptr);
}

// ---- locate ----

bool TDataSet::locate(const QString &fields, const QVariantList &values, int options)
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const std::vector<int> idx = resolveFields(fields);
    // There must be one value for each field, and an unknown field name counts as not found.
    if (idx.empty() || idx.size() != static_cast<size_t>(values.size()))
        return false;
    QVariantList wanted;
    for (size_t i = 0; i < idx.size(); ++i) {
        bool ok = false;
        const QVariant v = coerce(m_fields[idx[i]], values[static_cast<qsizetype>(i)], &ok);
        // A value that cannot be converted to the field's type is searched for as it was given.
        wanted << (ok ? v : values[static_cast<qsizetype>(i)]);
    }

    // The leading fields of the active index: binary search.
    const bool onIndex = options == 0 && m_key.texts == TextOrder::CaseSensitive && idx.size() <= m_key.fields.size()
                         && std::equal(idx.begin(), idx.end(), m_key.fields.begin());
    // The fields must be in the key's own order: with the key a;b;c, "a;b" goes this way, while
    // "b;a" is scanned below.
    if (onIndex)
        return findKey(wanted);

    const std::vector<int> &v = view();
    const bool ci = options & CaseInsensitive;
    for (size_t p = 0; p < v.size(); ++p) {
        const DataRow &row = storedRow(v[p]);
        bool match = true;
        for (size_t i = 0; match && i < idx.size(); ++i) {
            const QVariant &have = row[idx[i]];
            const QVariant &want = wanted[static_cast<qsizetype>(i)];
            // A partial match compares the beginning of the value's text, so "Sm" finds "Smart";
            // an empty field never matches.
            if (options & PartialKey) {
                match =
                    !have.isNull() && have.toString().startsWith(want.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else {
                match = compareValues(m_fields[idx[i]].type, have, want, ci) == 0;
            }
        }
        if (match) {
            m_pos = static_cast<int>(p);
            m_eof = m_bof = false;
            return true;
        }
    }
    // Without a match the cursor stays where it was.
    return false;
}

bool TDataSet::findKey(const QVariantList &values)
{
    // Fewer values than key fields are allowed and compare just the leading ones; without an
    // active order there is nothing to search.
    if (!isOpen() || m_key.fields.empty() || values.isEmpty() || values.size() > static_cast<qsizetype>(m_key.fields.size()))
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const size_t k = static_cast<size_t>(values.size());
    QVariantList wanted;
    for (size_t i = 0; i < k; ++i) {
        bool ok = false;
        const QVariant v = coerce(m_fields[m_key.fields[i]], values[static_cast<qsizetype>(i)], &ok);
        wanted << (ok ? v : values[static_cast<qsizetype>(i)]);
    }
    auto comparePrefix = [&](const DataRow &row) {
        for (size_t i = 0; i < k; ++i)
            if (const int c = compareValues(m_key.types[i], row[m_key.fields[i]], wanted[static_cast<qsizetype>(i)],
                                            m_key.texts == TextOrder::CaseInsensitive))
                return c;
        return 0;
    };
    const std::vector<int> &v = view();
    // Finds the first row not below the wanted key. With keys 2, 4, 4, 7, a search for 4 stops at
    // the first 4; one for 5 stops at 7, which the next check rejects.
    const auto it = std::partition_point(v.begin(), v.end(), [&](int id) { return comparePrefix(storedRow(id)) < 0; });
    if (it == v.end() || comparePrefix(storedRow(*it)) != 0)
        return false;
    m_pos = static_cast<int>(it - v.begin());
    m_eof = m_bof = false;
    return true;
}

// ---- editing ----

bool TDataSet::storesAsIs(const FieldDef &field, const QVariant &value)
{
    if (value.isNull())
        return !value.isValid();
    switch (value.typeId()) {
    case QMetaType::QString:
        return field.type == FieldType::String
               && (field.size <= 0 || static_cast<const QString *>(value.constData())->size() <= field.size);
    case QMetaType::Double: return field.type == FieldType::Float;
    case QMetaType::Int:
        return field.type == FieldType::Integer || field.type == FieldType::Auto || field.type == FieldType::SmallInt;
    case QMetaType::Bool: return field.type == FieldType::Boolean;
    case QMetaType::LongLong: return field.type == FieldType::LargeInt;
    // Dates and blobs are not recognised here, so they pass through the conversion in coerce.
    default: return false;
    }
}

QVariant TDataSet::coerce(const FieldDef &field, const QVariant &value, bool *ok)
{
    if (ok)
        *ok = true;
    if (value.isNull())
        return {};
    // A value that already has the field's own type stays as it is.
    if (storesAsIs(field, value))
        return value;
    const bool isText = value.typeId() == QMetaType::QString;
    // Blank text means "no value" in a field that is not text, so clearing an input is not a
    // failed conversion.
    if (isText && field.type != FieldType::String && value.toString().trimmed().isEmpty())
        return {};
    bool converted = true;
    QVariant out;
    switch (field.type) {
    case FieldType::Auto:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        // A number with a fraction is rounded, 2.7 to 3, but the text "2.7" is not a whole number
        // and fails.
        const qint64 n = isText
                             ? value.toString().trimmed().toLongLong(&converted)
                             : (value.typeId() == QMetaType::Double ? qRound64(value.toDouble()) : value.toLongLong(&converted));
        out = static_cast<int>(n);
        break;
    }
    case FieldType::LargeInt:
        out = isText ? value.toString().trimmed().toLongLong(&converted)
                     : (value.typeId() == QMetaType::Double ? qRound64(value.toDouble()) : value.toLongLong(&converted));
        break;
    case FieldType::Float: out = isText ? value.toString().trimmed().toDouble(&converted) : value.toDouble(&converted); break;
    case FieldType::Boolean:
        if (isText) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                out = true;
            else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                out = false;
            else
                out = t.toLongLong(&converted) != 0;
        } else {
            out = value.toBool();
        }
        break;
    case FieldType::String: {
        QString text = DbText(value);
        // Text that is too long is cut to the field's size, not refused: with size 3, "abcd" is
        // stored as "abc".
        if (field.size > 0 && text.size() > field.size)
            text.truncate(field.size);
        out = text;
        break;
    }
    case FieldType::DateTime: {
        const QDateTime dt = DbDateTime(value);
        converted = dt.isValid();
        out = dt;
        break;
    }
    case FieldType::Blob: out = value.toByteArray(); break;
    }
    // A failure and an empty value both return null; ok is what tells them apart.
    if (!converted) {
        if (ok)
            *ok = false;
        return {};
    }
    return out;
}

bool TDataSet::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= fieldCount() || !isOpen())
        return false;
    // Writing to a field while browsing starts an edit by itself, so callers need not call edit()
    // first.
    if (m_state == State::Browse && !edit())
        return false;
    bool ok = false;
    const QVariant v = coerce(m_fields[field], value, &ok);
    // A refused value leaves the buffer as it was, but the record stays in edit state.
    if (!ok)
        return false;
    m_buffer[field] = v;
    return true;
}

bool TDataSet::append()
{
    if (!isOpen() || !canModify())
        return false;
    detachSource();
    // A record still being edited or inserted is stored first, so repeated append() calls keep
    // each record.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The new row lives only in the buffer, with each field null, until post() gives it a slot. A
    // cancel therefore leaves no trace in the lists.
    m_buffer.assign(m_fields.size(), QVariant());
    m_editId = -1;
    m_state = State::Insert;
    return true;
}

bool TDataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (!canModify())
        return false;
    // Must come before currentRow(): detaching empties the ring of made rows, and a pointer into
    // it would be left without its row.
    detachSource();
    const DataRow *row = currentRow();
    if (!row)
        return false;
    m_buffer = *row;
    // The id is kept because post() must find the stored row even if its position in the view has
    // changed.
    m_editId = view()[m_pos];
    m_state = State::Edit;
    return true;
}

bool TDataSet::post()
{
    // Empty Auto fields are numbered at this point, so a cancelled insert uses up no number; a
    // value set by the caller is kept.
    if (m_state == State::Insert) {
        for (int f = 0; f < fieldCount(); ++f)
            if (m_fields[f].type == FieldType::Auto && m_buffer[f].isNull())
                m_buffer[f] = static_cast<int>(m_nextAuto++);
        const int id = allocateRow(std::move(m_buffer));
        m_buffer.clear();
        m_natural.push_back(id);
        // The row is already in its slot, which the search for its place in the order depends on.
        insertIntoOrder(id);
        m_state = State::Browse;
        if (m_filter && m_viewValid && m_filter(m_rows[id]))
            insertIntoFilteredView(id, -1);
        // The new record becomes the current one; if the filter hides it, the cursor goes to the
        // nearest valid position.
        positionOn(id);
        changed();
        return true;
    }
    if (m_state == State::Edit) {
        const int id = m_editId;
        // A record whose index fields kept their values keeps its place among its equals.
        const bool keyChanged = compareRows(m_rows[id], m_buffer) != 0;
        // The row leaves the order under its old key and returns under the new one, as both
        // searches read m_rows[id]. With keys 1, 3, 5 and the 3 changed to 9, the order becomes 1,
        // 5 and then 1, 5, 9.
        if (keyChanged)
            removeFromOrder(id);
        m_rows[id] = std::move(m_buffer);
        m_buffer.clear();
        if (keyChanged)
            insertIntoOrder(id);
        m_state = State::Browse;
        m_editId = -1;
        if (m_filter && m_viewValid && (keyChanged || !m_filter(m_rows[id]))) {
            // The edited record was the current one; it leaves the filtered rows or takes its new place.
            int at = m_pos;
            // The cursor normally still stands on the edited record; if not, the record is
            // searched for by its id.
            if (at < 0 || at >= static_cast<int>(m_filteredView.size()) || m_filteredView[at] != id)
                at = static_cast<int>(std::find(m_filteredView.begin(), m_filteredView.end(), id) - m_filteredView.begin());
            // It is taken out even if it comes straight back: a row with a new key at its old
            // place would disturb the sorting that the binary search needs.
            if (at < static_cast<int>(m_filteredView.size()))
                m_filteredView.erase(m_filteredView.begin() + at);
            if (m_filter(m_rows[id]))
                insertIntoFilteredView(id, at);
        }
        positionOn(id);
        changed();
        return true;
    }
    return false;
}

void TDataSet::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        // The stored row was never touched, so dropping the buffer undoes the whole edit.
        m_buffer.clear();
        m_editId = -1;
        clampCursor();
    }
}

bool TDataSet::deleteRecord()
{
    // A record not yet posted has no slot, so deleting it just ends the insert.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (!canModify() || !currentRow())
        return false;
    detachSource();
    // The id is read after the detach, which may have moved the cursor if the source had lost
    // rows.
    const int id = view()[m_pos];
    // This comes before the values are cleared further down, because the search compares them.
    removeFromOrder(id);
    if (m_key.fields.empty() && !m_filter)
        m_natural.erase(m_natural.begin() + m_pos); // the view is the append order itself
    else
        m_natural.erase(std::find(m_natural.begin(), m_natural.end(), id));
    if (m_filter && m_viewValid)
        m_filteredView.erase(m_filteredView.begin() + m_pos);
    // The emptied row tells valueOfRow that the slot holds no record; it stays so until
    // allocateRow uses the slot again.
    m_rows[id].clear();
    m_freeSlots.push_back(id);
    clampCursor();
    // The following row has moved up to the cursor: after deleting the second of three, m_pos 1 is
    // the former third. After deleting the last row the cursor is on the new last one, which is
    // not to count as the end.
    if (m_pos >= 0 && m_pos < recordCount())
        m_eof = false;
    changed();
    return true;
}

// ---- observers ----

std::shared_ptr<void> TDataSet::observe(std::function<void()> observer)
{
    // The returned handle is the subscription: a caller that does not keep it is taken off the
    // list at once.
    if (!m_observers)
        m_observers = std::make_shared<Observers>();
    const int id = m_observers->next++;
    // The handle made below holds a null pointer, but a shared_ptr runs its deleter for that too
    // when the last copy goes.
    m_observers->list.emplace_back(id, std::move(observer));
    // The handle takes the observer off the list when it goes, unless the dataset went first.
    return std::shared_ptr<void>(nullptr, [list = std::weak_ptr<Observers>(m_observers), id](void *) {
        if (const std::shared_ptr<Observers> observers = list.lock())
            std::erase_if(observers->list, [id](const auto &entry) { return entry.first == id; });
    });
}

void TDataSet::changed()
{
    if (!m_observers || m_observers->list.empty())
        return;
    // A copy: an observer may take itself off the list while it is told.
    const auto observers = m_observers->list;
    // An observer taken off the list by an earlier one in this round is still told, since the copy
    // holds it.
    for (const auto &entry : observers)
        entry.second();
}

void TDataSet::emptyTable()
{
    // A closed dataset stays closed. An open one loses its rows and any edit under way, and keeps
    // its fields, order and filter.
    if (!isOpen())
        return;
    openEmpty();
}
