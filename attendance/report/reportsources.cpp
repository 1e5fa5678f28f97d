/*
 * Supplies what a built-in report template asks for while it is laid out: rows from a data set,
 * named texts such as titles and captions, and a function that turns a leave class id into its
 * name. TDataSetRows gives typed access to the rows, while TBuiltinVariables fills its table of
 * texts once in the constructor and answers from it, going to the current row only for the leave
 * list. Two further functions change the template itself, its day headers and its font family, and
 * so have to run before the layout.
 */
#include "attendance/report/reportsources.h"

#include "core/language.h"

#include <cmath>

// Brings a stored time to the 19-character form with a space between date and time. A bare date of
// 10 characters gets midnight added, one of 16 characters that ends with the minutes gets ":00",
// and anything after the seconds, such as milliseconds, is cut off. Other lengths are not
// completed, so an empty text stays empty.
QString DateTimeText(const QString &stored)
{
    QString text = stored.trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char('T'))
        text[10] = QLatin1Char(' ');
    if (text.size() == 10)
        text += QStringLiteral(" 00:00:00");
    else if (text.size() == 16)
        text += QStringLiteral(":00");
    return text.left(19);
}

// Keeps the row ids in their present order, not the values: Value reads those from the set later,
// so the data set must outlive this object. Rows that appear afterwards are not seen. A closed set
// gives no rows.
TDataSetRows::TDataSetRows(TDataSet &dataSet) : Set(dataSet)
{
    if (!dataSet.isOpen())
        return;
    dataSet.first(); // a pending edit is posted first
    const int count = dataSet.recordCount();
    Rows.reserve(size_t(count));
    for (int position = 0; position < count; ++position)
        Rows.push_back(dataSet.rowIdAt(position));
}

// A row or field out of range gives an empty value instead of an error, so the result of a field
// search can be passed on unchecked, even when it is negative. A null in the data gives the same
// empty value.
TReportValue TDataSetRows::Value(int row, int field) const
{
    if (row < 0 || row >= int(Rows.size()) || field < 0 || field >= Set.fieldCount())
        return {};
    const QVariant v = Set.valueOfRow(Rows[size_t(row)], field);
    if (v.isNull() || !v.isValid())
        return {};
    switch (Set.fieldDef(field).type) {
    case FieldType::Auto:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Float: return TReportValue::FromNumber(v.toDouble());
    case FieldType::Boolean: return TReportValue::FromBool(v.toBool());
    case FieldType::DateTime:
        // Shown as stored: a text is never read through the computer's time zone.
        if (v.typeId() == QMetaType::QDateTime)
            return TReportValue::FromText(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return TReportValue::FromText(DateTimeText(v.toString()));
    case FieldType::String:
    case FieldType::Blob: break;
    }
    return TReportValue::FromText(v.toString());
}

namespace {

struct TTextKey
{
    int Cell;
    const char *Default;
};

// The language texts of each report's section, as the cells name them.
std::vector<TTextKey> SectionTexts(BuiltinReport report)
{
    // Each number names both the variable the template uses and the language key: 101 is cell101
    // in the template and Cell101 in the report's section. The Chinese text is the default handed
    // to TranslateText.
    switch (report) {
    case BuiltinReport::Record: return {{100, "流水记录表"}, {101, "考勤次数:"}};
    case BuiltinReport::DayRecord:
        return {{100, "每日记录表"}, {101, "日期"}, {102, "星期"}, {103, "时间"}, {104, "次数"}, {105, "工作时间"}};
    case BuiltinReport::DayReport:
        return {{100, "月考勤符号表"}, {101, "工号"},     {102, "姓名"},    {103, "实到天数"},
                {104, "旷工天数"},     {105, "迟到次数"}, {106, "早退次数"}};
    case BuiltinReport::DayReport2:
        return {{100, "月考勤明细表"}, {101, "工号"},      {102, "姓名"},     {103, "部门"},     {104, "日期"},
                {105, "星期"},         {106, "时间段1"},   {107, "时间段2"},  {108, "迟到"},     {109, "早退"},
                {110, "加班"},         {111, "旷工"},      {112, "工作时间"}, {113, "例外情况"}, {114, "类别"},
                {115, "时间"},         {116, "上班"},      {117, "下班"},     {118, "上班"},     {119, "下班"},
                {125, "月考勤汇总："}, {126, "出勤天数"},  {127, "缺勤天数"}, {128, "迟到次数"}, {130, "早退次数"},
                {132, "公出小时数"},   {133, "请假小时数"}};
    case BuiltinReport::StatReport:
        return {{100, "员工考勤统计总表"},
                {101, "姓名"},
                {102, "工号"},
                {103, "应到"},
                {104, "实到"},
                {105, "旷工"},
                {106, "迟到"},
                {107, "早退"},
                {108, "加班"},
                {109, "自由加班"},
                {110, "外出"},
                {111, "公出"},
                {112, "请假"},
                {113, "未签到"},
                {114, "未签退"},
                {115, "工作时间"},
                {116, "出勤率"},
                {117, "次"},
                {118, "次"},
                {119, "小时"},
                {120, "小计"},
                {121, "合计"}};
    case BuiltinReport::OtherReport:
        return {{100, "外出/请假报表"}, {101, "姓名"}, {102, "工号"}, {103, "异常日期/时间"},
                {104, "异常类型"},      {105, "时长"}, {106, "备注"}, {107, "排定时长"}};
    case BuiltinReport::Leave:
        return {{100, "员工请假明细表"}, {101, "姓名"}, {102, "编号"}, {103, "起止时间"}, {104, "类别"}, {105, "请假原因"}};
    case BuiltinReport::OtherReport2:
        return {{100, "考勤异常报表"}, {101, "姓名"},     {102, "工号"},     {103, "日期"},     {104, "上班时间"},
                {105, "下班时间"},     {106, "加班时间"}, {107, "迟到时间"}, {108, "早退时间"}, {109, "未签到"},
                {110, "未签退"},       {111, "旷工"},     {112, "例外情况"}};
    case BuiltinReport::HourReport:
        return {{100, "月工时汇总表"}, {101, "姓名"},   {102, "工号"},   {103, "第一周"}, {104, "第二周"},
                {105, "第三周"},       {106, "第四周"}, {107, "第五周"}, {108, "小计"},   {109, "小计"},
                {110, "小计"},         {111, "小计"},   {112, "小计"},   {113, "总计"}};
    }
    return {};
}

// Unit captions: the cell and the statistics item whose unit it shows.
std::vector<std::pair<int, int>> UnitCaptions(BuiltinReport report)
{
    // These cells get no fixed text because the unit depends on the rule of the item: cell120
    // shows the unit set for ItemLate.
    if (report == BuiltinReport::DayReport2)
        return {{120, ItemLate}, {121, ItemEarly}, {122, ItemOvertime}, {123, ItemAbsent}, {124, ItemNormal}};
    if (report == BuiltinReport::StatReport)
        return {{10, ItemNormal},   {11, ItemNormal}, {12, ItemAbsent}, {13, ItemLate},   {14, ItemEarly},
                {15, ItemOvertime}, {16, ItemFreeOT}, {17, ItemOut},    {18, ItemBLeave}, {19, ItemLeave}};
    return {};
}

QString CellName(int n)
{
    return QStringLiteral("cell%1").arg(n);
}

} // namespace

TBuiltinVariables::TBuiltinVariables(BuiltinReport report, const TReportContext &context,
                                     const std::array<TRULE, StatItemCount> &rules, bool custom)
{
    const QString source = QStringLiteral("ReportSource");
    Texts.insert(QStringLiteral("cell1"),
                 TranslateText(source, QStringLiteral("Report_OP"), QString::fromUtf8("制表：")) + context.OperatorName);
    Texts.insert(QStringLiteral("cell2"), context.From.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                                              + TranslateText(source, QStringLiteral("Report_Date"), QString::fromUtf8("至"))
                                              + QLatin1Char(' ') + context.To.toString(QStringLiteral("yyyy-MM-dd")));
    // A custom report has just the operator line in cell1 and the period in cell2.
    if (custom)
        return;
    Texts.insert(QStringLiteral("date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    const QString section = BuiltinReportSection(report);
    for (const TTextKey &t : SectionTexts(report))
        Texts.insert(CellName(t.Cell),
                     TranslateText(section, QStringLiteral("Cell%1").arg(t.Cell), QString::fromUtf8(t.Default)));
    for (const auto &[cell, item] : UnitCaptions(report))
        Texts.insert(CellName(cell), StatItemUnitText(rules[size_t(item)]));
    // Has to follow the loop over the section texts, because cells 129 and 131 copy what it stored
    // for 108 and 109.
    if (report == BuiltinReport::DayReport2) {
        // The lateness and early-leave amounts are captioned like their columns.
        Texts.insert(CellName(129), Texts.value(CellName(108)));
        Texts.insert(CellName(131), Texts.value(CellName(109)));
    }
    if (report == BuiltinReport::DayReport)
        Texts.insert(CellName(107), ReportLegend(rules, context.LeaveClasses));
    RowTimes = report == BuiltinReport::Leave;
}

// The comparison is case-sensitive, so the name must already be in lower case. The three row names
// exist only for the leave list, where Value works them out from the current row.
bool TBuiltinVariables::Has(const QString &lowerName) const
{
    return Texts.contains(lowerName)
           || (RowTimes
               && (lowerName == QLatin1String("begintime") || lowerName == QLatin1String("endtime")
                   || lowerName == QLatin1String("ucode")));
}

TReportValue TBuiltinVariables::Value(const QString &lowerName, const TEvalContext &context) const
{
    // Fixed texts win over the row columns, and they need no data, which is why the title can be
    // read with an empty context.
    const auto it = Texts.find(lowerName);
    if (it != Texts.end())
        return TReportValue::FromText(*it);
    if (RowTimes && context.Data && lowerName == QLatin1String("ucode")) {
        // The employee's code as the result tables give it: his own code, else his id.
        const QString code = context.Data->Value(context.Row, context.Data->FieldIndex(QStringLiteral("usercode"))).ToText();
        return TReportValue::FromText(
            !code.trimmed().isEmpty()
                ? code
                : context.Data->Value(context.Row, context.Data->FieldIndex(QStringLiteral("Userid"))).ToText());
    }
    // In the leave list any name still left is taken as a time column of the current row, without
    // asking Has. The text starts with a space.
    if (RowTimes && context.Data) {
        const int field = context.Data->FieldIndex(lowerName);
        const TReportValue v = context.Data->Value(context.Row, field);
        return TReportValue::FromText(QLatin1Char(' ') + DateTimeText(v.ToText()));
    }
    return {};
}

// Symbols fill the %s marks by position, so the order of `rules` has to match the order of the
// labels in the text, translated or not. The leave classes follow as name, separator and symbol,
// with two spaces after each.
QString ReportLegend(const std::array<TRULE, StatItemCount> &rules, const std::vector<TLeaveClassEntry> &leaveClasses)
{
    QStringList symbols;
    for (const TRULE &r : rules)
        symbols << r.Symbol();
    QString text = FormatText(TranslateText(QStringLiteral("Report_Day1"), QStringLiteral("Cell107"),
                                            QString::fromUtf8("备注： 正常：%s  迟到：%s  早退：%s  公出：%s  请假：%s  "
                                                              "旷工：%s  外出：%s  加班：%s  自由加班：%s")),
                              symbols)
                   + QStringLiteral("  ");
    // The separator follows the translated text: a full-width colon if the text has one, otherwise
    // a plain colon.
    const QString separator = text.contains(QString::fromUtf8("：")) ? QString::fromUtf8("：") : QStringLiteral(":");
    for (const TLeaveClassEntry &c : leaveClasses)
        text += c.Name + separator + c.Symbol + QStringLiteral("  ");
    return text;
}

TReportFunctions BuiltinReportFunctions(const std::vector<TLeaveClassEntry> &leaveClasses)
{
    QHash<int, QString> names;
    for (const TLeaveClassEntry &c : leaveClasses)
        names.insert(c.Id, c.Name);
    const QString trip = TranslateText(QStringLiteral("Resource"), QStringLiteral("Beaway"), QString::fromUtf8("公出"));
    TReportFunctions functions;
    // The names are captured by copy, so the function stays valid after `leaveClasses` is gone.
    functions.insert(QStringLiteral("fr_getleaveclassname"), [names, trip](const std::vector<TReportValue> &args) {
        const TReportValue id = args.empty() ? TReportValue() : args[0];
        bool whole = id.IsNumeric();
        double v = id.Number;
        if (id.Type == TReportValue::Kind::Text)
            v = id.Text.trimmed().toDouble(&whole);
        // Zero, a fraction, an unreadable text or a missing argument means a business trip, not a
        // leave class: "3" looks up class 3, while "2.5" and "" give the trip text. The limit of
        // 2e9 keeps the conversion to int in range. A whole id that no class has gives an empty
        // text.
        if (!whole || v != std::floor(v) || v == 0 || std::fabs(v) > 2e9)
            return TReportValue::FromText(trip);
        return TReportValue::FromText(names.value(int(v)));
    });
    return functions;
}

// Day1 stands for `from` itself and each following header for one day more, so the columns follow
// the period and not the calendar month. Reports other than these two have zero days and stay
// unchanged, and a header the template lacks is skipped.
void SetDayHeaders(TReportTemplate &report, BuiltinReport which, const QDate &from)
{
    const int days = which == BuiltinReport::DayReport ? 31 : which == BuiltinReport::HourReport ? 35 : 0;
    static const char *const defaults[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int i = 1; i <= days; ++i) {
        TReportObject *header = report.FindObject(QStringLiteral("Day%1").arg(i));
        if (!header)
            continue;
        const QDate day = from.addDays(i - 1);
        // Qt counts Monday as 1 and Sunday as 7, so the remainder moves Sunday to 0. The language
        // keys start at 1: a Sunday reads Week1, a Friday (5) reads Week6.
        const int weekday = day.dayOfWeek() % 7; // 0 Sunday ... 6 Saturday
        const QString name = TranslateText(QStringLiteral("ReportSource"), QStringLiteral("Week%1").arg(weekday + 1),
                                           QString::fromUtf8(defaults[weekday]));
        QString text = day.toString(QStringLiteral("dd")) + QLatin1Char('\n') + name;
        // The doubled bracket keeps a "[" in a translated day name as plain text instead of the
        // start of an expression. The text is then parsed again, since Compiled would otherwise
        // still hold the old header.
        header->Text = text.replace(QLatin1Char('['), QStringLiteral("[["));
        header->Compiled = TTextTemplate::Parse(header->Text, nullptr);
        // White is set as well as grey, so a weekend colour already in the template does not
        // remain on a weekday.
        if (which == BuiltinReport::DayReport)
            header->Fill = weekday == 0 || weekday == 6 ? QColor(Qt::lightGray) : QColor(Qt::white);
    }
}

// Changes the family only, and only for objects named Memo or Day plus a number from 0 to 200, in
// any letter case. Memo12 and day3 change, while Memo201, MemoTitle and a bare Memo keep the
// template's font. Size and the other font settings stay as they are.
void ApplyInterfaceFont(TReportTemplate &report, const QString &family)
{
    for (TReportBand *band : report.AllBands())
        for (TReportObject &o : band->Objects) {
            for (const QLatin1String prefix : {QLatin1String("Memo"), QLatin1String("Day")}) {
                if (!o.Name.startsWith(prefix, Qt::CaseInsensitive))
                    continue;
                bool ok = false;
                const int n = o.Name.mid(prefix.size()).toInt(&ok);
                if (ok && n >= 0 && n <= 200)
                    o.Font.Family = family;
            }
        }
}
