/*
 * Moves attendance settings between three places: the page's editor structs, the parameter and
 * rule objects in memory, and the database. Free functions do the conversions and the BasePara
 * write, while TAttendanceRulesEditor adds the rights check, messages, operator log and the index
 * of the item being edited. Show comes first, because it fills the editors and sets that index to
 * match them. After that, parameters are saved as one block and read back into memory, whereas a
 * statistics item is stored either by its own save or on the way to another item.
 */
#include "settings/attendancerules.h"

#include "attendance/store.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"

#include <QList>
#include <QPair>
#include <QSqlError>

// Box k sets bit k, so with only Saturday and Sunday ticked (k = 5 and 6) the result is 32 + 64 =
// 96.
int RestDaysFromBoxes(const std::array<bool, RestDayBoxes> &boxes)
{
    int bits = 0;
    for (int k = 0; k < RestDayBoxes; ++k)
        if (boxes[size_t(k)])
            bits |= 1 << k;
    return bits;
}

// Inverse of RestDaysFromBoxes: 96 gives back boxes 5 and 6. Bits above the seventh are not looked
// at, so they are lost once the boxes are saved again.
std::array<bool, RestDayBoxes> RestDayBoxesFrom(int restDays)
{
    std::array<bool, RestDayBoxes> boxes{};
    for (int k = 0; k < RestDayBoxes; ++k)
        boxes[size_t(k)] = (restDays >> k) & 1;
    return boxes;
}

namespace {

// The order must match LevelBoundColumns entry by entry, since loading fills the edits by position
// here and saving picks the column by the same position.
std::array<double, 9> LevelBounds(const TBasePar &par)
{
    return {par.gw_leave1, par.gw_leave2, par.gw_leave3, par.gr_leave1, par.gr_leave2,
            par.gr_leave3, par.gh_leave1, par.gh_leave2, par.gh_leave3};
}

const std::array<const char *, 9> LevelBoundColumns = {"gw_leave1", "gw_leave2", "gw_leave3", "gr_leave1", "gr_leave2",
                                                       "gr_leave3", "gh_leave1", "gh_leave2", "gh_leave3"};

QString SettingsLogText()
{
    return ResourceText("WriteOPLog7", "参数设定");
}

QString ItemGroupCaption()
{
    return TranslateText(QStringLiteral("FrmMain"), QStringLiteral("GroupBox7.Caption"), QString::fromUtf8("考勤统计项目"));
}

} // namespace

// Values are taken over unclamped; the spin ranges are applied only in StoreAttendanceParameters.
// A DayLong of 30 would therefore arrive here as 30 and be written as 60 on the next save.
TAttendanceParameterEditors ParameterEditorsFrom(const TBasePar &par)
{
    TAttendanceParameterEditors e;
    e.dayLong = par.DayLong;
    e.secondDay = par.TwoDay != 0;
    e.noIn = par.NoIn;
    e.lateTime = par.LateTime;
    e.noOut = par.NoOut;
    e.earlyTime = par.EarlyTime;
    e.minWorkLong = par.MinWorkLong;
    e.maxWorkLong = par.MaxWorkLong;
    e.restDays = RestDayBoxesFrom(par.RestDays);
    e.autoAddIn = par.AutoAddIn;
    e.addTimeIn = par.AddTimeIn;
    e.deductIn = par.DeductIn;
    e.autoAdd = par.AutoAdd;
    e.addTime = par.AddTime;
    e.deductOut = par.DeductOut;
    const auto bounds = LevelBounds(par);
    for (size_t k = 0; k < bounds.size(); ++k)
        e.levelBounds[k] = ShortestNumberText(bounds[k]);
    e.weights = {TwoDecimalText(double(par.WOvertime)), TwoDecimalText(double(par.HOvertime)),
                 TwoDecimalText(double(par.FOvertime))};
    return e;
}

void ShowStatItem(const TRULE &rule, TStatItemEditors &editors)
{
    editors.unitIndex = rule.Dname;
    editors.count = ShortestNumberText(double(rule.Dcount));
    // For 2 both flags become false, meaning neither direction. For a value outside 0 to 2 the
    // editors keep the flags they came with, which after a switch are those of the item shown
    // before.
    if (rule.Scontrol >= 0 && rule.Scontrol <= 2) {
        editors.roundDown = rule.Scontrol == 0;
        editors.roundUp = rule.Scontrol == 1;
    }
    editors.addAll = rule.AddAll;
    editors.times = rule.Times;
    editors.symbol = rule.Symbol();
}

// Only references are kept, so the database module, user, parameters and rules must outlive this
// object, and a save changes the caller's own parameters and rules.
TAttendanceRulesEditor::TAttendanceRulesEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user, TBasePar &par,
                                               std::array<TRULE, StatItemCount> &rules)
    : m_dm(dm), m_op(op), m_user(user), m_par(par), m_rules(rules)
{
}

TAttendanceRulesEditor::TPage TAttendanceRulesEditor::Show()
{
    TPage page;
    page.parameters = ParameterEditorsFrom(m_par);
    ShowStatItem(m_rules[0], page.item);
    // Has to agree with the rule just shown, because storeItem writes the editors into whichever
    // item this index names.
    m_editedItem = 0;
    return page;
}

TParameterStore StoreAttendanceParameters(TDM &dm, TAttendanceParameterEditors &editors, bool withLevelBounds, QString *badNumber,
                                          QString *error)
{
    // All weights are parsed before any SQL is built, so a bad one returns with the database
    // untouched. A zero weight ahead of it has by then already been changed to "1" in the editors.
    std::array<double, 3> weights{};
    for (size_t k = 0; k < weights.size(); ++k) {
        bool ok = false;
        const double value = NumberFromText(editors.weights[k], &ok);
        if (!ok) {
            if (badNumber)
                *badNumber = editors.weights[k];
            return TParameterStore::NotANumber;
        }
        if (value == 0)
            editors.weights[k] = QStringLiteral("1");
        weights[k] = value == 0 ? 1.0 : value;
    }

    // Each name serves both as column name and as bind placeholder, so it must be spelled as in
    // the table and occur only once.
    QList<QPair<QString, QVariant>> columns = {
        {"Workdaylong", DayLongSpin.clamp(editors.dayLong)},
        {"Twoday", editors.secondDay ? 1 : 0},
        {"Noclockin", editors.noIn},
        {"Noclockout", editors.noOut},
        {"Isovertime", editors.autoAdd},
        {"Latetime", LateTimeSpin.clamp(editors.lateTime)},
        {"Leavetime", EarlyTimeSpin.clamp(editors.earlyTime)},
        {"Overtime", OvertimeOutSpin.clamp(editors.addTime)},
        {"WOvertime", weights[0]},
        {"HOvertime", weights[1]},
        {"FOvertime", weights[2]},
        {"IsovertimeIn", editors.autoAddIn},
        {"OvertimeIn", OvertimeInSpin.clamp(editors.addTimeIn)},
        {"DeductIn", editors.deductIn},
        {"DeductOut", editors.deductOut},
        {"MinWorkLong", MinWorkLongSpin.clamp(editors.minWorkLong)},
        {"MaxWorkLong", MaxWorkLongSpin.clamp(editors.maxWorkLong)},
        {"RestDays", RestDaysFromBoxes(editors.restDays)},
    };
    // Without withLevelBounds these nine columns stay out of the statement, so an update leaves
    // their stored values alone.
    for (size_t k = 0; withLevelBounds && k < LevelBoundColumns.size(); ++k) {
        bool ok = false;
        const double bound = NumberFromText(editors.levelBounds[k], &ok);
        columns.append({QString::fromLatin1(LevelBoundColumns[k]), ok ? bound : 0.0});
    }

    // The three lists grow in step, which keeps names and placeholders aligned in the insert.
    // Twoday, for example, yields "Twoday = :Twoday" for the update, and "Twoday" and ":Twoday"
    // for the insert.
    QStringList assignments, names, marks;
    QVariantMap values;
    for (const auto &c : columns) {
        assignments << c.first + QStringLiteral(" = :") + c.first;
        names << c.first;
        marks << QLatin1Char(':') + c.first;
        values.insert(c.first, c.second);
    }
    // The pages keep one row; an empty table gets it now.
    int rows = 0;
    // The update has no where clause because the table is meant to hold a single row. Its row
    // count decides whether the insert follows; a failed update goes straight to Failed without
    // trying it.
    bool stored =
        RunStatement(dm, QStringLiteral("update BasePara set ") + assignments.join(QStringLiteral(", ")), values, error, &rows);
    if (stored && rows == 0)
        stored = RunStatement(dm,
                              QStringLiteral("insert into BasePara (%1) values (%2)")
                                  .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                              values, error);
    return stored ? TParameterStore::Stored : TParameterStore::Failed;
}

// Runs in a fixed order: rights, store, reload, log, message. Every early return comes before
// m_par is assigned, so a refused or failed save leaves the parameters in memory as they were.
TActionOutcome TAttendanceRulesEditor::SaveParameters(TAttendanceParameterEditors &editors)
{
    if (!MayRunPageAction(QStringLiteral("S_AttPara"), m_user, m_op))
        return TActionOutcome::Refused;

    QString badNumber, error;
    switch (StoreAttendanceParameters(m_dm, editors, true, &badNumber, &error)) {
    case TParameterStore::NotANumber: TellNotANumber(m_op, badNumber); return TActionOutcome::Refused;
    case TParameterStore::Failed: TellDatabaseFailure(m_op, error); return TActionOutcome::Failed;
    case TParameterStore::Stored: break;
    }

    // BasePar takes the row as stored; the statistics items in memory are not reloaded.
    TBasePar storedPar;
    std::array<TRULE, StatItemCount> ignoredRules;
    LoadAttendanceParameters(m_dm.database(), storedPar, ignoredRules);
    // The assignment below replaces the whole object, so the current CustomField is carried over
    // first.
    storedPar.CustomField = m_par.CustomField;
    m_par = storedPar;

    WriteOperatorLog(m_user.ID, SettingsLogText());
    m_op.Inform(MsgBoxCaption, ResourceText("Information15", "设置成功！"), InfoPicture::Information);
    return TActionOutcome::Done;
}

// Common part of SwitchItem and SaveItem: it tells the operator about refusals and failures
// itself, but leaves success to the caller, which decides whether to log and inform.
TActionOutcome TAttendanceRulesEditor::storeItem(TStatItemEditors &editors)
{
    if (!MayRunPageAction(QStringLiteral("S_AttPara"), m_user, m_op))
        return TActionOutcome::Refused;
    bool ok = false;
    // Parsed only to validate the text; the number is discarded and SaveStatItem receives the
    // editors themselves.
    NumberFromText(editors.count, &ok);
    if (!ok) {
        TellNotANumber(m_op, editors.count);
        return TActionOutcome::Refused;
    }
    const int index = m_editedItem;
    if (index < 0 || index >= StatItemCount)
        return TActionOutcome::Nothing;
    // Copied beforehand because SaveStatItem is handed the whole rules array, and a failed save
    // must be able to put this item back.
    const TRULE before = m_rules[size_t(index)];
    if (!SaveStatItem(m_dm.database(), index, editors, m_rules)) {
        // The item in memory stays equal to its stored row.
        m_rules[size_t(index)] = before;
        TellDatabaseFailure(m_op, m_dm.database().lastError().text());
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

TActionOutcome TAttendanceRulesEditor::SwitchItem(int index, TStatItemEditors &editors)
{
    if (index < 0 || index >= StatItemCount)
        return TActionOutcome::Nothing;
    // Must run before m_editedItem changes, as the editors still hold the old item's values. Going
    // from item 2 to item 5 stores into 2, then shows 5. Clicking the item already shown stores it
    // and shows it again.
    const TActionOutcome stored = storeItem(editors);
    if (stored == TActionOutcome::Refused || stored == TActionOutcome::Failed)
        return stored;
    m_editedItem = index;
    ShowStatItem(m_rules[size_t(index)], editors);
    return TActionOutcome::Done;
}

TActionOutcome TAttendanceRulesEditor::SaveItem(TStatItemEditors &editors)
{
    const TActionOutcome stored = storeItem(editors);
    // Nothing is passed on like a refusal or failure, so the log entry and the success message
    // appear only after a real store.
    if (stored != TActionOutcome::Done)
        return stored;
    WriteOperatorLog(m_user.ID, SettingsLogText() + QLatin1Char('-') + ItemGroupCaption());
    m_op.Inform(MsgBoxCaption, ResourceText("Information15", "设置成功！"), InfoPicture::Information);
    return TActionOutcome::Done;
}
