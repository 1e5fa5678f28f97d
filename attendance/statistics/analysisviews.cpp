/*
 * Describes the analysis pages' grids and decides which rows they show. Tick boxes are first put
 * into a valid state, then turned into a predicate on the data set, or into no filter at all when
 * everything is ticked. The pass rules are separate functions on plain values, and the filter
 * functions read those values out of each data row. The rest supplies state menu texts, leave
 * colours, the saving of layouts and the test for declaring a slot normal.
 */
#include "attendance/statistics/analysisviews.h"

#include "core/db/datamodule.h"
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "platform/inifile.h"

namespace {

const QString LayoutSection = QStringLiteral("FormSetting");

} // namespace

QString AnalysisViewName(AnalysisView view)
{
    // The view's number plus one matches the prefix in the column names below: view 0 is
    // cxGridDBTableView1. Reordering the enum would separate the two.
    return QStringLiteral("cxGridDBTableView%1").arg(int(view) + 1);
}

QString AnalysisLayoutKey(AnalysisView view)
{
    switch (view) {
    case AnalysisView::Records: return QStringLiteral("RecordTableView");
    case AnalysisView::Slots: return QStringLiteral("ClassTableView");
    case AnalysisView::Absences: return QStringLiteral("LeaveTableView");
    case AnalysisView::Totals: break;
    }
    return QStringLiteral("StatTableView");
}

// Each entry gives a column's name, its caption and the field it shows. The lists are built once
// and live as long as the program, so callers may keep the reference. Totals has no fixed list
// here and gets an empty one.
const std::vector<TAnalysisColumn> &AnalysisColumns(AnalysisView view)
{
    static const std::vector<TAnalysisColumn> records = {
        {"cxGridDBTableView1Lsh", "流水号", "Lsh"},
        {"cxGridDBTableView1Udept", "部门", "Udept"},
        {"cxGridDBTableView1Ucode", "人员编号", "Ucode"},
        {"cxGridDBTableView1Uid", "考勤号", "Uid"},
        {"cxGridDBTableView1Uname", "姓名", "Uname"},
        {"cxGridDBTableView1Checktime", "考勤时间", "Checktime"},
        {"cxGridDBTableView1Utypename", "状态", "Utypename"},
        {"cxGridDBTableView1Disposeplan", "处理方法", "Disposeplan"},
        {"cxGridDBTableView1Errorshow", "错误描述", "Errorshow"},
        {"cxGridDBTableView1Timename", "对应时段", "Timename"},
        {"cxGridDBTableView1UAttFlag", "验证方式编码", "UAttFlag"},
        {"cxGridDBTableView1UAttFlagName", "验证方式", "UAttFlagName"},
        {"cxGridDBTableView1UWorktype", "工作码", "UWorktype"},
        {"cxGridDBTableView1Sensorid", "机器号", "Sensorid"},
        {"cxGridDBTableView1Checked", "审核", "Checked"},
    };
    static const std::vector<TAnalysisColumn> slotRows = {
        {"cxGridDBTableView2Udept", "部门", "Udept"},
        {"cxGridDBTableView2Ucode", "人员编号", "Ucode"},
        {"cxGridDBTableView2Uid", "考勤号", "Uid"},
        {"cxGridDBTableView2Uname", "姓名", "Uname"},
        {"cxGridDBTableView2Udate", "日期", "Udate"},
        {"cxGridDBTableView2Timename", "对应时段", "Timename"},
        {"cxGridDBTableView2Ontime2", "应上班时间", "Ontime2"},
        {"cxGridDBTableView2Offtime2", "应下班时间", "Offtime2"},
        {"cxGridDBTableView2ShiftTime", "Schedule", "ShiftTime"},
        {"cxGridDBTableView2Aontime2", "签到时间", "Aontime2"},
        {"cxGridDBTableView2AOfftime2", "签退时间", "AOfftime2"},
        {"cxGridDBTableView2TLate", "迟到时间", "TLate"},
        {"cxGridDBTableView2TEarly", "早退时间", "TEarly"},
        {"cxGridDBTableView2TAdd", "加班时间", "TAdd"},
        {"cxGridDBTableView2IsNoIn", "未签到", "IsNoIn"},
        {"cxGridDBTableView2IsNoOut", "未签退", "IsNoOut"},
        {"cxGridDBTableView2IsNowork", "旷工", "IsNowork"},
        {"cxGridDBTableView2Memo", "例外情况", "Memo"},
        {"cxGridDBTableView2IsFreeTime", "浮动", "IsFreeTime"},
        {"cxGridDBTableView2IsOverTime", "加班", "IsOverTime"},
        {"cxGridDBTableView2Workday", "排定工作日", "Workday"},
        {"cxGridDBTableView2WorkLong", "排定时长", "WorkLong"},
        {"cxGridDBTableView2AWorktime", "工作时间", "AWorktime"},
        {"cxGridDBTableView2UWorktime", "实际时间", "UWorktime"},
        {"cxGridDBTableView2Uworkname", "工种", "Uworkname"},
        {"cxGridDBTableView2Checked", "审核", "Checked"},
        {"cxGridDBTableView2gbreaktime", "Beak Time", "gbreaktime"},
        {"cxGridDBTableView2gshifttime", "Shift Time", "gshifttime"},
    };
    static const std::vector<TAnalysisColumn> absences = {
        {"cxGridDBTableView3Udept", "部门", "Udept"},
        {"cxGridDBTableView3Ucode", "人员编号", "Ucode"},
        {"cxGridDBTableView3Uid", "考勤号", "Uid"},
        {"cxGridDBTableView3Uname", "姓名", "Uname"},
        {"cxGridDBTableView3Begintime", "开始时间", "Begintime"},
        {"cxGridDBTableView3Endtime", "结束时间", "Endtime"},
        {"cxGridDBTableView3Abnorshow", "异常情况", "Abnorshow"},
        {"cxGridDBTableView3Timelong", "时长", "Timelong"},
        {"cxGridDBTableView3Workday", "排定工作日", "Workday"},
        {"cxGridDBTableView3Worklong", "排定时长", "Worklong"},
        {"cxGridDBTableView3Remark", "备注", "Remark"},
    };
    static const std::vector<TAnalysisColumn> none;
    switch (view) {
    case AnalysisView::Records: return records;
    case AnalysisView::Slots: return slotRows;
    case AnalysisView::Absences: return absences;
    case AnalysisView::Totals: break;
    }
    return none;
}

// Keeps at least one box ticked in each of the two groups, states and verdicts, since an empty
// group would hide every record. The boxes must already hold the result of the click. Unticking In
// as the last state box ticks Other; unticking Other as the last one ticks both In and Out.
void KeepRecordBoxesTicked(TRecordViewBoxes &boxes, RecordBox clicked)
{
    const bool anyState = boxes.inRecords || boxes.outRecords || boxes.otherStates;
    switch (clicked) {
    case RecordBox::In:
    case RecordBox::Out:
        if (!anyState)
            boxes.otherStates = true;
        break;
    case RecordBox::Other:
        if (!anyState)
            boxes.inRecords = boxes.outRecords = true;
        break;
    case RecordBox::Normal:
        // With two boxes in the group, clearing the last one simply switches to its partner.
        if (!boxes.normal && !boxes.abnormal)
            boxes.abnormal = true;
        break;
    case RecordBox::Abnormal:
        if (!boxes.normal && !boxes.abnormal)
            boxes.normal = true;
        break;
    }
}

// A record must pass both groups, its state and its verdict. State 0 goes with the In box, 1 with
// Out and anything above 1 with Other.
bool RecordPasses(const TRecordViewBoxes &boxes, int state, const QString &verdict, const QString &normalText)
{
    // With all three state boxes ticked the state is not looked at, so even a negative one passes,
    // which no single box would let through.
    const bool allStates = boxes.inRecords && boxes.outRecords && boxes.otherStates;
    if (!allStates) {
        const bool stateTicked =
            (state == 0 && boxes.inRecords) || (state == 1 && boxes.outRecords) || (state > 1 && boxes.otherStates);
        if (!stateTicked)
            return false;
    }
    if (boxes.normal && boxes.abnormal)
        return true;
    // The comparison is exact, so any other verdict counts as abnormal, an empty one included.
    const bool isNormal = verdict == normalText;
    return (boxes.normal && isNormal) || (boxes.abnormal && !isNormal);
}

// Sets or clears the record page's filter from the boxes. The predicate keeps its own copies of
// the boxes and the normal text, so a later change to either has no effect until this is called
// again.
void FilterRecordView(TDataSet &records, const TRecordViewBoxes &boxes, const QString &normalText)
{
    const bool everything = boxes.inRecords && boxes.outRecords && boxes.otherStates && boxes.normal && boxes.abnormal;
    // Removing the filter spares a test on each row that would let it through anyway.
    if (everything) {
        records.clearFilter();
        return;
    }
    // A predicate on the row, not a filter text: a verdict text with a quote in it still compares whole.
    const int state = records.fieldIndex(QStringLiteral("Utype"));
    const int verdict = records.fieldIndex(QStringLiteral("Errorshow"));
    records.setFilterPredicate([=](const DataRow &row) {
        // A data set without Utype treats its rows as state 0, and one without Errorshow gives an
        // empty verdict; neither case indexes outside the row.
        return RecordPasses(boxes, state >= 0 ? row[size_t(state)].toInt() : 0,
                            verdict >= 0 ? row[size_t(verdict)].toString() : QString(), normalText);
    });
}

// One ticked condition that holds is enough: a slot that is late and has no sign-out shows under
// either box. With no box ticked nothing passes.
bool SlotPasses(const TSlotViewBoxes &boxes, const TUClassRow &slot)
{
    // The order is that of the boxes, matched by index alone: normal, late, early, overtime,
    // absent, memo, no sign-in, no sign-out. A change here needs the same change in the boxes,
    // which may not outnumber these eight.
    const bool conditions[8] = {slot.AbnorFlag == 0,  !slot.TLate.isEmpty(), !slot.TEarly.isEmpty(),
                                !slot.TAdd.isEmpty(), slot.IsNowork,         !slot.Memo.isEmpty(),
                                slot.IsNoIn,          slot.IsNoOut};
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i] && conditions[i])
            return true;
    return false;
}

void FilterSlotView(TDataSet &slotRows, const TSlotViewBoxes &boxes)
{
    bool all = true;
    for (bool ticked : boxes)
        all = all && ticked;
    // This is wider than testing all eight conditions: a slot with a nonzero AbnorFlag and none of
    // the other marks would fail them, but is shown once the filter is gone.
    if (all) {
        slotRows.clearFilter();
        return;
    }
    // Field positions are looked up once here and copied into the predicate, so no name is
    // searched for per row.
    const auto index = [&slotRows](const char *name) { return slotRows.fieldIndex(QString::fromLatin1(name)); };
    const int abnor = index("AbnorFlag"), late = index("TLate"), early = index("TEarly"), add = index("TAdd");
    const int nowork = index("IsNowork"), memo = index("Memo"), noIn = index("IsNoIn"), noOut = index("IsNoOut");
    slotRows.setFilterPredicate([=](const DataRow &row) {
        // A missing field reads as a null value, which turns into 0, an empty text or false below.
        // Without AbnorFlag the slot therefore counts as normal.
        const auto value = [&row](int field) { return field >= 0 ? row[size_t(field)] : QVariant(); };
        // A temporary slot with just the fields that SlotPasses reads, so the same rule serves
        // data rows and result rows; a new condition there needs its field filled here too.
        TUClassRow slot;
        slot.AbnorFlag = value(abnor).toInt();
        slot.TLate = value(late).toString();
        slot.TEarly = value(early).toString();
        slot.TAdd = value(add).toString();
        slot.IsNowork = value(nowork).toBool();
        slot.Memo = value(memo).toString();
        slot.IsNoIn = value(noIn).toBool();
        slot.IsNoOut = value(noOut).toBool();
        return SlotPasses(boxes, slot);
    });
}

void SaveGridViews(const std::array<TGridModel *, AnalysisViewCount> &grids, IniFile &ini)
{
    for (TGridModel *grid : grids)
        if (grid)
            grid->saveLayout(ini);
}

// The position in the result is the state's number, so a state without a name of its own leaves an
// empty text and the later ones keep their places. With 4 and 6 named, both appear here, while
// NamedExtraStates stops at 5 and returns 4 alone.
std::array<QString, 8> StateMenuTexts(const std::array<TStatusText, 16> &states)
{
    std::array<QString, 8> texts;
    for (size_t n = 0; n < texts.size(); ++n) {
        const QString &text = states[n].Text;
        if (!text.isEmpty() && text != QString::number(n))
            texts[n] = text;
    }
    return texts;
}

// Demands exactly one selected slot that is still abnormal and is not overtime, with no memo and
// no UWorkname. The pointer is tested before it is read, so null gives false. SetSlotNormal does
// not repeat these tests itself, so they have to come first.
bool CanSetSlotNormal(int selectedSlots, const TUClassRow *slot)
{
    return selectedSlots == 1 && slot && slot->AbnorFlag != 0 && slot->Memo.isEmpty() && !slot->IsOverTime
           && slot->UWorkname.isEmpty();
}

QHash<QString, int> ReadLeaveClassColours(TDM &dm)
{
    // If the query doesn't open, the table stays empty and the caller gets no colours instead of
    // an error.
    QHash<QString, int> colours;
    TQuery q(&dm);
    q.setSql(QStringLiteral("select Classname, ViewColor from LeaveClass"));
    if (q.open())
        for (q.first(); !q.eof(); q.next())
            colours.insert(q.fieldByName(QStringLiteral("Classname")).asString(),
                           q.fieldByName(QStringLiteral("ViewColor")).asInteger());
    return colours;
}
