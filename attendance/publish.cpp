#include "attendance/publish.h"

#include "attendance/rowfields.h"
#include "core/db/datamodule.h"

#include <algorithm>
#include <functional>
#include <future>
#include <memory>

namespace {

// The run's rows of one table as the data module's table shows them: each field of the table reads its
// value from the row when it is asked for. The rows stay the run's; once the run's tables are gone the
// table reads as empty.
template <class Row> class TResultRows final : public TRowSource
{
public:
    using Cell = std::function<QVariant(const Row &)>;

    TResultRows(const std::vector<Row> &rows, std::weak_ptr<const void> alive, std::vector<Cell> cells)
        : m_rows(&rows), m_alive(std::move(alive)), m_cells(std::move(cells))
    {
    }
    size_t rowCount() const override { return m_alive.expired() ? 0 : m_rows->size(); }
    QVariant value(size_t row, int field) const override
    {
        if (field < 0 || size_t(field) >= m_cells.size() || !m_cells[size_t(field)] || m_alive.expired() || row >= m_rows->size())
            return {};
        return m_cells[size_t(field)]((*m_rows)[row]);
    }

private:
    const std::vector<Row> *m_rows;
    std::weak_ptr<const void> m_alive;
    std::vector<Cell> m_cells; // by the table's field position; empty for a field the rows do not have
};

template <class Row> using Cells = std::vector<typename TResultRows<Row>::Cell>;

// The cells of the named fields, at their positions in the table.
template <class Row> Cells<Row> NamedCells(const TMemTable &table, const std::vector<TRowField<Row>> &fields)
{
    Cells<Row> cells(size_t(std::max(table.fieldCount(), 0)));
    for (const TRowField<Row> &f : fields) {
        const int index = table.fieldIndex(QString::fromLatin1(f.name));
        if (index >= 0)
            cells[size_t(index)] = [f](const Row &row) { return f.Value(row); };
    }
    return cells;
}

// The cells of numbered fields ("Day1" to "Day31") from the values of an array or vector of the row.
template <class Row, class Values>
void AddNumberedCells(Cells<Row> &cells, const TMemTable &table, const QString &prefix, size_t count, Values Row::*values)
{
    for (size_t i = 0; i < count; ++i) {
        const int index = table.fieldIndex(prefix + QString::number(i + 1));
        if (index >= 0)
            cells[size_t(index)] = [values, i](const Row &row) {
                const Values &all = row.*values;
                return i < all.size() ? QVariant(all[i]) : QVariant();
            };
    }
}

// Shows the rows, already in the table's order, in the table. The run sorts departments and names
// without regard to letter case, and so do the tables' orders: a case-sensitive order would sort the
// rows anew.
template <class Row>
void Show(TMemTable &table, const TAttendanceTables &tables, const std::vector<Row> &rows, Cells<Row> cells, const QString &order)
{
    // Emptied first, so that the order is set on no rows.
    table.clearFilter();
    table.emptyTable();
    table.setIndexFieldNames(order, TextOrder::CaseInsensitive);
    table.showRows(std::make_unique<TResultRows<Row>>(rows, tables.Alive.Watch(), std::move(cells)));
}

} // namespace

void PublishRecordRows(const TAttendanceTables &tables, TDM &dm)
{
    Show(dm.MemRecord2, tables, tables.MemRecord2, NamedCells(dm.MemRecord2, RecordFields()), QStringLiteral("Lsh"));
}

void PublishSlotRows(const TAttendanceTables &tables, TDM &dm)
{
    Show(dm.MemUClass, tables, tables.MemUClass, NamedCells(dm.MemUClass, UClassFields()), QStringLiteral("Udept;Uid;OnTime"));
}

void PublishResults(const TAttendanceTables &tables, TDM &dm)
{
    // Each table checks the order of the rows it is given; they share nothing but the run's rows, which
    // they only read: each is shown on a thread of its own while this one shows the last, and all are
    // done before this returns. Nothing reads the tables meanwhile: the caller's thread waits here.
    const std::vector<std::function<void()>> shows = {
        [&] { PublishRecordRows(tables, dm); },
        [&] { PublishSlotRows(tables, dm); },
        [&] {
            Show(dm.MemAbnor, tables, tables.MemAbnor, NamedCells(dm.MemAbnor, AbnorFields()),
                 QStringLiteral("Udept;Uid;Begintime"));
        },
        [&] { Show(dm.MemRec2, tables, tables.MemRec2, NamedCells(dm.MemRec2, DayRecordFields()), QStringLiteral("Lsh")); },
        [&] {
            Cells<TDayListRow> dayList = NamedCells(dm.MemDayList2, DayListFields());
            AddNumberedCells(dayList, dm.MemDayList2, QStringLiteral("TimeTable"), 4, &TDayListRow::TimeTable);
            AddNumberedCells(dayList, dm.MemDayList2, QStringLiteral("CheckTime"), 8, &TDayListRow::CheckTime);
            Show(dm.MemDayList2, tables, tables.MemDayList2, std::move(dayList), QStringLiteral("UDept;Uid;UDate"));
        },
        [&] {
            using D = TDayRow;
            static const std::vector<TRowField<D>> dayFields = {Field("Uid", &D::Uid),
                                                                Field("Ucode", &D::Ucode),
                                                                Field("Uname", &D::Uname),
                                                                Field("Udept", &D::Udept),
                                                                Field("LateTimes", &D::LateTimes),
                                                                Field("EarlyTimes", &D::EarlyTimes),
                                                                Field("AbsentDays", &D::AbsentDays),
                                                                Field("ActualDays", &D::ActualDays)};
            Cells<D> days = NamedCells(dm.MemDay, dayFields);
            AddNumberedCells(days, dm.MemDay, QStringLiteral("Day"), 31, &D::Day);
            Show(dm.MemDay, tables, tables.MemDay, std::move(days), QStringLiteral("Udept;Uid"));
        },
        [&] {
            using H = TDayHourRow;
            static const std::vector<TRowField<H>> hourFields = {Field("Uid", &H::Uid), Field("Ucode", &H::Ucode),
                                                                 Field("Uname", &H::Uname), Field("Udept", &H::Udept)};
            Cells<H> hours = NamedCells(dm.MemDayHour, hourFields);
            AddNumberedCells(hours, dm.MemDayHour, QStringLiteral("Day"), 31, &H::Day);
            AddNumberedCells(hours, dm.MemDayHour, QStringLiteral("Over"), 31, &H::Over);
            Show(dm.MemDayHour, tables, tables.MemDayHour, std::move(hours), QStringLiteral("Udept;Uid"));
        },
        [&] { PublishStatRows(tables, dm); },
    };
    std::vector<std::future<void>> others;
    for (size_t i = 0; i + 1 < shows.size(); ++i)
        others.push_back(std::async(std::launch::async, shows[i]));
    shows.back()();
    for (std::future<void> &other : others)
        other.get();
}

void PublishStatRows(const TAttendanceTables &tables, TDM &dm)
{
    // The summary's fields follow the run's leave classes, time slots, work codes and states.
    using S = TStatRow;
    static const std::vector<TRowField<S>> statFields = {Field("Lsh", &S::Lsh),
                                                         Field("Udept", &S::Udept),
                                                         Field("Ucode", &S::Ucode),
                                                         Field("Uid", &S::Uid),
                                                         Field("Uname", &S::Uname),
                                                         Field("Normal", &S::Normal),
                                                         Field("Actual", &S::Actual),
                                                         Field("Latetime", &S::Latetime),
                                                         Field("Earlytime", &S::Earlytime),
                                                         Field("Absenttime", &S::Absenttime),
                                                         Field("Overtime", &S::Overtime),
                                                         Field("Overtime1", &S::Overtime1),
                                                         Field("Overtime2", &S::Overtime2),
                                                         Field("Overtime3", &S::Overtime3),
                                                         Field("Freeovertime", &S::Freeovertime),
                                                         Field("Noin", &S::Noin),
                                                         Field("Noout", &S::Noout),
                                                         Field("Awaytime", &S::Awaytime),
                                                         Field("Busyleave", &S::Busyleave),
                                                         Field("Leave", &S::Leave),
                                                         Field("Worktime", &S::Worktime),
                                                         Field("UWorktime", &S::UWorktime),
                                                         Field("Attrate", &S::Attrate),
                                                         Field("UidS", &S::UidS)};
    std::vector<FieldDef> defs;
    for (const TRowField<S> &f : statFields) {
        FieldDef def{QString::fromLatin1(f.name),
                     f.text      ? FieldType::String
                     : f.integer ? FieldType::Integer
                                 : FieldType::Float,
                     0};
        if (def.name == QLatin1String("Lsh"))
            def.type = FieldType::Auto;
        else if (f.text)
            def.size = def.name == QLatin1String("Ucode") || def.name == QLatin1String("UidS") ? 20 : 50;
        if (def.name != QLatin1String("UidS"))
            defs.push_back(def);
    }
    for (const TStatColumn &c : tables.MemStat.Columns)
        defs.push_back({c.FieldName, c.IsInteger ? FieldType::Integer : FieldType::Float, 0});
    defs.push_back({QStringLiteral("UidS"), FieldType::String, 20});
    // The same columns as the last run's keep the table's row memory for this run's rows.
    const std::vector<FieldDef> &current = dm.MemStat.fieldDefs();
    const bool sameFields =
        std::equal(current.begin(), current.end(), defs.begin(), defs.end(),
                   [](const FieldDef &a, const FieldDef &b) { return a.name == b.name && a.type == b.type && a.size == b.size; });
    if (!sameFields) {
        dm.MemStat.defineFields(defs);
        dm.MemStat.addIndex(QStringLiteral("PKey"), QStringLiteral("Lsh"));
        dm.MemStat.addIndex(QStringLiteral("PrimaryKey"), QStringLiteral("Ucode"));
    }
    Cells<S> cells = NamedCells(dm.MemStat, statFields);
    for (size_t i = 0; i < tables.MemStat.Columns.size(); ++i) {
        const int index = dm.MemStat.fieldIndex(tables.MemStat.Columns[i].FieldName);
        if (index >= 0)
            cells[size_t(index)] = [i](const S &row) { return i < row.Extra.size() ? QVariant(row.Extra[i]) : QVariant(); };
    }
    Show(dm.MemStat, tables, tables.MemStat.Rows, std::move(cells), QStringLiteral("Udept;Uid"));
}

void UnpublishResults(TDM &dm)
{
    for (TMemTable *table :
         {&dm.MemRecord2, &dm.MemUClass, &dm.MemAbnor, &dm.MemRec2, &dm.MemDayList2, &dm.MemDay, &dm.MemDayHour, &dm.MemStat}) {
        table->clearFilter();
        table->emptyTable();
    }
}
