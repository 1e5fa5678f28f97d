#include "attendance/publish.h"

#include "attendance/rowfields.h"
#include "core/db/datamodule.h"

namespace {

// Fills a table with rows in append order, then puts it in its order once.
template <class Row, class Extra>
void Fill(TMemTable &table, const std::vector<TRowField<Row>> &fields, const std::vector<Row> &rows, const QString &order,
          Extra extra)
{
    table.clearFilter();
    table.setIndexFieldNames(QString());
    table.close();
    table.createDataSet();
    std::vector<int> index;
    for (const TRowField<Row> &f : fields)
        index.push_back(table.fieldIndex(QString::fromLatin1(f.name)));
    for (const Row &row : rows) {
        table.append();
        for (size_t i = 0; i < fields.size(); ++i)
            table.setValue(index[i], fields[i].Value(row));
        extra(table, row);
        table.post();
    }
    table.setIndexFieldNames(order);
    table.first();
}

template <class Row>
void Fill(TMemTable &table, const std::vector<TRowField<Row>> &fields, const std::vector<Row> &rows, const QString &order)
{
    Fill(table, fields, rows, order, [](TMemTable &, const Row &) {});
}

// The numbered fields of a row ("Day1" to "Day31").
template <class Array>
void SetNumbered(TMemTable &table, const QString &prefix, const Array &values)
{
    for (size_t i = 0; i < values.size(); ++i)
        table.setValue(prefix + QString::number(i + 1), values[i]);
}

} // namespace

void PublishResults(const TAttendanceTables &tables, TDM &dm)
{
    Fill(dm.MemRecord2, RecordFields(), tables.MemRecord2, QStringLiteral("Lsh"));
    Fill(dm.MemUClass, UClassFields(), tables.MemUClass, QStringLiteral("Udept;Uid;OnTime"));
    Fill(dm.MemAbnor, AbnorFields(), tables.MemAbnor, QStringLiteral("Udept;Uid;Begintime"));
    Fill(dm.MemRec2, DayRecordFields(), tables.MemRec2, QStringLiteral("Lsh"));
    Fill(dm.MemDayList2, DayListFields(), tables.MemDayList2, QStringLiteral("UDept;Uid;UDate"),
         [](TMemTable &t, const TDayListRow &r) {
             SetNumbered(t, QStringLiteral("TimeTable"), r.TimeTable);
             SetNumbered(t, QStringLiteral("CheckTime"), r.CheckTime);
         });

    using D = TDayRow;
    static const std::vector<TRowField<D>> dayFields = {
        Field("Uid", &D::Uid), Field("Ucode", &D::Ucode), Field("Uname", &D::Uname), Field("Udept", &D::Udept),
        Field("LateTimes", &D::LateTimes), Field("EarlyTimes", &D::EarlyTimes), Field("AbsentDays", &D::AbsentDays),
        Field("ActualDays", &D::ActualDays)};
    Fill(dm.MemDay, dayFields, tables.MemDay, QStringLiteral("Udept;Uid"),
         [](TMemTable &t, const TDayRow &r) { SetNumbered(t, QStringLiteral("Day"), r.Day); });

    using H = TDayHourRow;
    static const std::vector<TRowField<H>> hourFields = {Field("Uid", &H::Uid), Field("Ucode", &H::Ucode),
                                                         Field("Uname", &H::Uname), Field("Udept", &H::Udept)};
    Fill(dm.MemDayHour, hourFields, tables.MemDayHour, QStringLiteral("Udept;Uid"), [](TMemTable &t, const TDayHourRow &r) {
        SetNumbered(t, QStringLiteral("Day"), r.Day);
        SetNumbered(t, QStringLiteral("Over"), r.Over);
    });

    // The summary's fields follow the run's leave classes, time slots, work codes and states.
    using S = TStatRow;
    static const std::vector<TRowField<S>> statFields = {
        Field("Lsh", &S::Lsh), Field("Udept", &S::Udept), Field("Ucode", &S::Ucode), Field("Uid", &S::Uid),
        Field("Uname", &S::Uname), Field("Normal", &S::Normal), Field("Actual", &S::Actual), Field("Latetime", &S::Latetime),
        Field("Earlytime", &S::Earlytime), Field("Absenttime", &S::Absenttime), Field("Overtime", &S::Overtime),
        Field("Overtime1", &S::Overtime1), Field("Overtime2", &S::Overtime2), Field("Overtime3", &S::Overtime3),
        Field("Freeovertime", &S::Freeovertime), Field("Noin", &S::Noin), Field("Noout", &S::Noout),
        Field("Awaytime", &S::Awaytime), Field("Busyleave", &S::Busyleave), Field("Leave", &S::Leave),
        Field("Worktime", &S::Worktime), Field("UWorktime", &S::UWorktime), Field("Attrate", &S::Attrate),
        Field("UidS", &S::UidS)};
    std::vector<FieldDef> defs;
    for (const TRowField<S> &f : statFields) {
        FieldDef def{QString::fromLatin1(f.name), f.text ? FieldType::String : f.integer ? FieldType::Integer : FieldType::Float, 0};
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
    dm.MemStat.defineFields(defs);
    dm.MemStat.addIndex(QStringLiteral("PKey"), QStringLiteral("Lsh"));
    dm.MemStat.addIndex(QStringLiteral("PrimaryKey"), QStringLiteral("Ucode"));
    std::vector<int> extraIndex;
    for (const TStatColumn &c : tables.MemStat.Columns)
        extraIndex.push_back(dm.MemStat.fieldIndex(c.FieldName));
    Fill(dm.MemStat, statFields, tables.MemStat.Rows, QStringLiteral("Udept;Uid"), [&](TMemTable &t, const TStatRow &r) {
        for (size_t i = 0; i < extraIndex.size() && i < r.Extra.size(); ++i)
            t.setValue(extraIndex[i], r.Extra[i]);
    });
}
