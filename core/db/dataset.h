#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Field kinds of the datasets. Text sizes are characters; 0 means unlimited.
enum class FieldType { Auto, Integer, SmallInt, LargeInt, Float, Boolean, String, DateTime, Blob };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

// The memory of a dataset's stored rows: blocks shared by many rows, so that loading a table of a
// hundred thousand rows makes a few allocations instead of one per row. Emptying the dataset lets the
// next rows reuse the blocks; the blocks are freed with the last row that uses them.
class TRowArena
{
public:
    TRowArena() = default;
    TRowArena(const TRowArena &) = delete;
    TRowArena &operator=(const TRowArena &) = delete;

    void *allocate(size_t bytes);
    // Hands out the blocks again from the start; only when nothing allocated from them is in use.
    void rewind();

private:
    struct Block
    {
        std::unique_ptr<char[]> memory;
        size_t size = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_current = 0; // the block allocations come from
    size_t m_used = 0;    // bytes of it handed out
};

// Values of a row on the heap (rows that callers build and copy) or in a dataset's arena (the rows it
// stores). A row keeps its arena alive; a copy of a row is always on the heap.
template <class T> class TRowAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    TRowAllocator() noexcept = default;
    explicit TRowAllocator(std::shared_ptr<TRowArena> arena) noexcept : m_arena(std::move(arena)) {}
    template <class U> TRowAllocator(const TRowAllocator<U> &other) noexcept : m_arena(other.arena()) {}

    T *allocate(size_t n)
    {
        if (!m_arena)
            return std::allocator<T>().allocate(n);
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T *>(m_arena->allocate(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (!m_arena)
            std::allocator<T>().deallocate(p, n);
    }
    TRowAllocator select_on_container_copy_construction() const { return {}; }
    const std::shared_ptr<TRowArena> &arena() const { return m_arena; }

    template <class U> bool operator==(const TRowAllocator<U> &other) const noexcept { return m_arena == other.arena(); }

private:
    std::shared_ptr<TRowArena> m_arena;
};

// One row: its values in field order.
using DataRow = std::vector<QVariant, TRowAllocator<QVariant>>;
using RowPredicate = std::function<bool(const DataRow &row)>;

// Rows that a dataset shows without holding a copy of them: results that another part of the program
// keeps are shown as they stand. Values are asked for by row and field (in the dataset's field order);
// a row or field the source does not have reads as null.
class TRowSource
{
public:
    virtual ~TRowSource() = default;
    virtual size_t rowCount() const = 0;
    virtual QVariant value(size_t row, int field) const = 0;
};

// How an order compares the texts of its fields: as stored, or without regard to letter case (where
// "abc" and "ABD" sort next to each other). Numbers, dates and Booleans compare the same either way.
enum class TextOrder { CaseSensitive, CaseInsensitive };

class TDataSet;

// One field of the current record, the way callers read and write it: ds.fieldByName("Userid").asString().
// A field the dataset does not have reads as empty and ignores writes.
class TField
{
public:
    TField(TDataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) {}
    bool exists() const { return m_index >= 0; }
    int index() const { return m_index; }
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    bool setValue(const QVariant &value);

private:
    TDataSet *m_dataSet;
    int m_index;
};

// The rows of a dataset held in memory, with a cursor, an optional order (a named index or ad hoc index
// fields), an optional filter and editing through a record buffer. The in-memory tables are this class
// with their own field and index definitions; query results are snapshots loaded into it.
//
// The active order is kept sorted as rows are posted, so locating on the leading fields of the active
// index is a binary search; any other locate is a scan in view order.
class TDataSet
{
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };

    TDataSet() = default;
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;
    virtual ~TDataSet() = default;

    // Structure.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldDef &fieldDef(int index) const { return m_fields.at(index); }
    const std::vector<FieldDef> &fieldDefs() const { return m_fields; }
    int fieldIndex(const QString &name) const; // case-insensitive, -1 when absent
    TField fieldByName(const QString &name) { return TField(this, fieldIndex(name)); }
    TField field(int index) { return TField(this, index); }

    // State.
    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Inactive; }
    virtual void close();

    // Navigation in view order (active index, then filter).
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const; // 1-based position in the view, 0 when empty
    bool moveTo(int recNo);

    // Values of the current record (the edit buffer while editing).
    QVariant value(int field) const;
    QVariant value(const QString &name) const { return value(fieldIndex(name)); }
    const DataRow *currentRow() const;
    // The stored row at a 0-based position of the view, without moving the cursor; null outside the view.
    // The rows of a shown source are made as they are asked for: such a row stays valid while fewer
    // than eight other rows are asked for.
    const DataRow *rowAt(int position) const;
    // One value at a 0-based position of the view; null outside the view.
    QVariant valueAt(int position, int field) const;
    // A stored row's own number at a 0-based position of the view (-1 outside it), and a value of that
    // row: the number keeps naming the row while the order or filter changes, until the row is deleted
    // or the table is emptied or loaded again.
    int rowIdAt(int position) const;
    QVariant valueOfRow(int rowId, int field) const;

    // Order. An order that ignores letter case keeps rows whose texts differ only in case in append
    // order, finds keys (findKey) without regard to case, and leaves filters and locates exact.
    void addIndex(const QString &name, const QString &fields, TextOrder texts = TextOrder::CaseSensitive);
    bool setIndexName(const QString &name); // empty: append order
    QString indexName() const { return m_indexName; }
    // "a;b", empty: append order
    void setIndexFieldNames(const QString &fields, TextOrder texts = TextOrder::CaseSensitive);
    QStringList indexFields() const;
    TextOrder indexTextOrder() const { return m_key.texts; }

    // Filter: a small expression ("Userid='12' and Timeid<>3"; operators = <> < > <= >=, joined with
    // "and"/"or", "and" binding first; literals quoted text, numbers or null) or a predicate.
    // An expression that does not parse filters out every row. Values from outside belong in a
    // predicate, never in the expression text.
    void setFilter(const QString &expression);
    void setFilterPredicate(RowPredicate predicate);
    void clearFilter();
    bool filtered() const { return m_filter != nullptr; }

    // Moves to the first matching record in view order; fields "a;b", one value per field.
    bool locate(const QString &fields, const QVariantList &values, int options = 0);
    // Exact match on the leading fields of the active index.
    bool findKey(const QVariantList &values);

    // Editing. Setting a value in browse mode starts editing the current record; moving the cursor
    // posts a pending edit.
    bool append();
    bool edit();
    bool post();
    void cancel();
    bool deleteRecord();
    void emptyTable();
    bool setValue(int field, const QVariant &value);
    bool setValue(const QString &name, const QVariant &value) { return setValue(fieldIndex(name), value); }

    // The value as the field stores it (numbers as numbers, text cut to its size); invalid when it does not convert.
    static QVariant coerce(const FieldDef &field, const QVariant &value, bool *ok = nullptr);
    // True when the field stores the value as it is (null, or of the field's own type and size).
    static bool storesAsIs(const FieldDef &field, const QVariant &value);
    static int compareValues(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive = false);

    // Observers of the rows, such as the grids that show them: told after rows are loaded, posted or
    // deleted, after the dataset is emptied, opened or closed and after another order or filter, never
    // after a move of the cursor. Told on the thread that made the change, which may be another than
    // the observer's. An observer is told until the returned handle goes.
    std::shared_ptr<void> observe(std::function<void()> observer);

protected:
    // Structure and content for subclasses: the in-memory tables define fields, queries load snapshots.
    void setFields(std::vector<FieldDef> fields);
    // Empty and open; the row memory is kept for the next rows.
    void openEmpty();
    void appendLoadedRow(DataRow row); // no coercion, no cursor move; for bulk loading
    // The same for a row written in place: fieldCount() null values in the dataset's own row memory.
    DataRow &appendLoadedRow();
    void reserveRows(size_t count);
    void finishLoading();
    void setNextAuto(qint64 next) { m_nextAuto = next; }
    // Empty and open, showing the source's rows in their order (sorted when an order is set) without
    // copying them. The rows are the source's until the table is edited, emptied or loaded again: an
    // edit first copies them in.
    void showRows(std::unique_ptr<TRowSource> source);
    // The last `appended` rows loaded after finishLoading join the order and the filter; the cursor stays
    // on its record.
    void finishAppending(int appended);
    void clearIndexes()
    {
        m_indexes.clear();
        m_indexName.clear();
        m_orderFields = {};
    }
    virtual bool canModify() const { return true; }

private:
    struct Key
    {
        std::vector<int> fields;
        std::vector<FieldType> types;
        TextOrder texts = TextOrder::CaseSensitive;
    };
    struct IndexDef
    {
        QString fields;
        TextOrder texts = TextOrder::CaseSensitive;
    };
    struct FilterNode;
    // A filter expression that asks for equal values of some fields: when those fields lead the
    // active index, the filtered rows are one run of the index, found by binary search.
    struct EqualityFilter
    {
        std::vector<int> fields;
        QVariantList values;
    };
    bool indexedRange(std::vector<int>::const_iterator &from, std::vector<int>::const_iterator &to) const;
    void applyFilter(RowPredicate predicate, EqualityFilter equality);
    void changed();

    int compareRows(const DataRow &a, const DataRow &b) const;
    int compareIds(int a, int b) const;
    // A stored row or the source's row made for the asking, and one value of it.
    const DataRow &storedRow(int id) const;
    QVariant storedValue(int id, int field) const;
    // A value of the source as the field stores it.
    QVariant sourceValue(int id, int field) const;
    void fillFromSource(int id, DataRow &row) const; // row holds a value for every field
    // Copies the source's rows in; the table holds its rows itself from then on.
    void detachSource();
    // The shown source holds fewer rows than it showed (its owner dropped them): the rows that are gone
    // are no rows of the view.
    bool sourceRowsGone() const;
    // The view in order and filtered, before the rows that are gone are left out.
    const std::vector<int> &orderedView() const;
    std::vector<int> resolveFields(const QString &names) const;
    void setOrder(std::vector<int> fields, TextOrder texts);
    void rebuildOrder();
    void insertIntoOrder(int id);
    void removeFromOrder(int id);
    const std::vector<int> &view() const;
    void invalidateView();
    void insertIntoFilteredView(int id, int at);
    void positionOn(int id);
    void clampCursor();
    bool passesFilter(const DataRow &row) const;
    int allocateRow(DataRow row);
    DataRow newRow();
    static QVariant filterLiteral(const QString &text, bool *ok);

    std::vector<FieldDef> m_fields;
    QHash<QString, int> m_fieldByName;  // lower-case name
    QHash<QString, IndexDef> m_indexes; // lower-case index name -> fields
    QString m_indexName;
    IndexDef m_orderFields; // the requested order, kept when a query loads new fields

    std::shared_ptr<TRowArena> m_arena; // the values of stored rows; null until the first row
    std::vector<DataRow> m_rows;        // slots; freed ones are listed in m_freeSlots
    std::vector<int> m_freeSlots;
    std::unique_ptr<TRowSource> m_source; // rows shown instead of m_rows; null when the table holds them
    struct MadeRow
    {
        int id = -1;
        DataRow row;
    };
    mutable std::array<MadeRow, 8> m_madeRows; // the source's rows last asked for
    mutable size_t m_nextMade = 0;
    std::vector<int> m_natural; // ids in append order
    std::vector<int> m_order;   // ids sorted on m_key (only when m_key has fields)
    Key m_key;

    RowPredicate m_filter;
    EqualityFilter m_equality; // empty when the filter is not one of equal values
    mutable std::vector<int> m_filteredView;
    mutable bool m_viewValid = false;
    // The view without the rows a shown source no longer holds, for liveRows rows of the source.
    mutable std::vector<int> m_liveView;
    mutable size_t m_liveRows = 0;
    mutable bool m_liveValid = false;

    State m_state = State::Inactive;
    int m_pos = -1; // position in view
    bool m_eof = true;
    bool m_bof = true;
    DataRow m_buffer;
    int m_editId = -1;
    qint64 m_nextAuto = 1;

    struct Observers
    {
        std::vector<std::pair<int, std::function<void()>>> list;
        int next = 0;
    };
    std::shared_ptr<Observers> m_observers; // null until the first observer
};
