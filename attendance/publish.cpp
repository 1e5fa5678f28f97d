#include "attendance/publish.h"

#include "attendance/rowfields.h"
#include "core/db/datamodule.h"

#include <algorithm>
#include <functional>
#include <future>

namespace {

// Fills a table with the rows, already in the table's order, in one load: each row's values are put at
// their fields' positions, found once per table. The run sorts departments and names without regard to
// letter case, and so do the tables' orders: a case-sensitive order would sort the rows anew.
template <class Row, class Extra>
void Fill(TMemTable &table, const std::vector<TRowField<Row>> &fields, const std::vector<Row> &rows, const QString &order,
          Extra extra)
{
    // Emptied first, so that the order is set on no rows; the table keeps its row memory for the new rows.
    table.clearFilter();
    table.emptyTable();
    table.setIndexFieldNames(order, TextOrder::CaseInsensitive);
    std::vector<int> index;
    for (const TRowField<Row> &f : fields)
        index.push_back(table.fieldIndex(QString::fromLatin1(f.name)));
    table.loadRows(rows.size(), [&](size_t r, DataRow &values) {
        const Row &row = rows[r];
        for (size_t i = 0; i < fields.size(); ++i)
            if (index[i] >= 0)
                values[size_t(index[i])] = fields[i].Value(row);
        extra(values, row);
    });
}

template <class Row>
void Fill(TMemTable &table, const std::vector<TRowField<Row>> &fields, const std::vector<Row> &rows, const QString &order)
{
    Fill(table, fields, rows, order, [](DataRow &, const Row &) {});
}

// The positions of the numbered fields of a table ("Day1" to "Day31"), found once.
std::vector<int> NumberedFields(const TMemTable &table, const QString &prefix, size_t count)
{
    std::vector<int> index;
    for (size_t i = 0; i < count; ++i)
        index.push_back(table.fieldIndex(prefix + QString::number(i + 1)));
    return index;
}

template <class Array> void SetNumbered(DataRow &values, const std::vector<int> &index, const Array &numbered)
{
    for (size_t i = 0; i < numbered.size() && i < index.size(); ++i)
        if (index[i] >= 0)
            values[size_t(index[i])] = numbered[i];
}

} // namespace

void PublishRecordRows(const TAttendanceTables &tables, TDM &dm)
{
    Fill(dm.MemRecord2, RecordFields(), tables.MemRecord2, QStringLiteral("Lsh"));
}

void PublishSlotRows(const TAttendanceTables &tables, TDM &dm)
{
    Fill(dm.MemUClass, UClassFields(), tables.MemUClass, QStringLiteral("Udept;Uid;OnTime"));
}

void PublishResults(const TAttendanceTables &tables, TDM &dm)
{
    // The tables share nothing but the run's rows, which they only read: each is filled on a thread of
    // its own while this one fills the last, and all are done before this returns. Nothing reads the
    // tables meanwhile: the caller's thread does nothing else until then.
    const std::vector<std::function<void()>> fills = {
        [&] { PublishRecordRows(tables, dm); },
        [&] { PublishSlotRows(tables, dm); },
        [&] { Fill(dm.MemAbnor, AbnorFields(), tables.MemAbnor, QStringLiteral("Udept;Uid;Begintime")); },
        [&] { Fill(dm.MemRec2, DayRecordFields(), tables.MemRec2, QStringLiteral("Lsh")); },
        [&] {
            const std::vector<int> slotNames = NumberedFields(dm.MemDayList2, QStringLiteral("TimeTable"), 4);
            const std::vector<int> checkTimes = NumberedFields(dm.MemDayList2, QStringLiteral("CheckTime"), 8);
            Fill(dm.MemDayList2, DayListFields(), tables.MemDayList2, QStringLiteral("UDept;Uid;UDate"),
                 [&](DataRow &values, const TDayListRow &r) {
                     SetNumbered(values, slotNames, r.TimeTable);
                     SetNumbered(values, checkTimes, r.CheckTime);
                 });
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
            const std::vector<int> dayCells = NumberedFields(dm.MemDay, QStringLiteral("Day"), 31);
            Fill(dm.MemDay, dayFields, tables.MemDay, QStringLiteral("Udept;Uid"),
                 [&](DataRow &values, const TDayRow &r) { SetNumbered(values, dayCells, r.Day); });
        },
        [&] {
            using H = TDayHourRow;
            static const std::vector<TRowField<H>> hourFields = {Field("Uid", &H::Uid), Field("Ucode", &H::Ucode),
                                                                 Field("Uname", &H::Uname), Field("Udept", &H::Udept)};
            const std::vector<int> dayHours = NumberedFields(dm.MemDayHour, QStringLiteral("Day"), 31);
            const std::vector<int> overHours = NumberedFields(dm.MemDayHour, QStringLiteral("Over"), 31);
            Fill(dm.MemDayHour, hourFields, tables.MemDayHour, QStringLiteral("Udept;Uid"),
                 [&](DataRow &values, const TDayHourRow &r) {
                     SetNumbered(values, dayHours, r.Day);
                     SetNumbered(values, overHours, r.Over);
                 });
        },
        [&] { PublishStatRows(tables, dm); },
    };
    std::vector<std::future<void>> others;
    for (size_t i = 0; i + 1 < fills.size(); ++i)
        others.push_back(std::async(std::launch::async, fills[i]));
    fills.back()();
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
    std::vector<int> extraIndex;
    for (const TStatColumn &c : tables.MemStat.Columns)
        extraIndex.push_back(dm.MemStat.fieldIndex(c.FieldName));
    Fill(dm.MemStat, statFields, tables.MemStat.Rows, QStringLiteral("Udept;Uid"),
         [&](DataRow &values, const TStatRow &r) { SetNumbered(values, extraIndex, r.Extra); });
}
