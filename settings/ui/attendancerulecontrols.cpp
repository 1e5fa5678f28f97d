/*
 * Builds the attendance-rule widgets and carries their values to and from plain editor structs. A
 * derived page first calls the add functions and weightBox(), which fill the public widget
 * pointers, and only then the read and show functions, which dereference those pointers without a
 * test. T_zf is created by none of the builders here, so the page has to supply it before
 * readItem() or showItem() runs. No value is stored here: the structs are the whole exchange with
 * the page.
 */
#include "settings/ui/attendancerulecontrols.h"

#include "settings/ui/pagewidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// An entry's place is its row in T_xm: the first text is row 0 and the last is row 8. Reordering
// the texts would change which item a row number means.
const char *const ItemTexts[StatItemCount] = {"正常", "迟到", "早退", "公出", "请假", "旷工", "外出", "加班", "自由加班"};
// The index ties a weekday to its check box and to restDays in the struct: entry 0, Monday, is
// CheckBox1 and entry 6, Sunday, is CheckBox7.
const char *const WeekdayTexts[RestDayBoxes] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// A spin editor with its caption before and its unit after.
QWidget *SpinRow(QWidget *parent, const char *labelName, const char *caption, QSpinBox *spin, const char *unitName,
                 const char *unit)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null caption or unit leaves its label out. The rows whose caption is a check box in the
    // neighbouring cell pass null for the caption.
    if (caption)
        layout->addWidget(NamedLabel(labelName, caption, row));
    // The spin box arrives with the sheet as its parent; adding it to this layout moves it under
    // the row widget.
    layout->addWidget(spin);
    if (unit)
        layout->addWidget(NamedLabel(unitName, unit, row));
    layout->addStretch();
    return row;
}

void SetText(QLineEdit *edit, const QString &text, bool keepEqualText)
{
    // QLineEdit::setText() drops the selection and the undo history even when the text is equal,
    // which would disturb an operator who is typing while the page refreshes.
    if (!keepEqualText || edit->text() != text)
        edit->setText(text);
}

} // namespace

// Cell (0, 0) is always taken, so the two-day box needs another cell and firstRow must be at least
// 1. With firstRow 2, the missing sign-in goes to row 2, the missing sign-out to row 3, the two
// work lengths to row 4 and the rest days to row 5.
std::array<QGroupBox *, 2> TAttendanceRuleControls::addDayRules(QWidget *sheet, QGridLayout *grid, int twoDayRow,
                                                                int twoDayColumn, int firstRow)
{
    T_daylong = NamedSpin("T_daylong", DayLongSpin, sheet);
    grid->addWidget(SpinRow(sheet, "Label50", "一个工作日计为", T_daylong, "Label51", "分钟"), 0, 0);
    auto *twoDay = Named(new QGroupBox(QString::fromUtf8("时段跨两日时"), sheet), "GroupBox5");
    auto *twoDayLayout = new QHBoxLayout(twoDay);
    // The two buttons exclude each other because they share the group box as parent, so they need
    // no QButtonGroup.
    B_day1 = NamedRadio("B_day1", "计为第一日", twoDay);
    B_day2 = NamedRadio("B_day2", "计为第二日", twoDay);
    twoDayLayout->addWidget(B_day1);
    twoDayLayout->addWidget(B_day2);
    grid->addWidget(twoDay, twoDayRow, twoDayColumn);
    C_Noin = NamedCheck("C_Noin", "上班无签到时记为迟到", sheet);
    T_latetime = NamedSpin("T_latetime", LateTimeSpin, sheet);
    grid->addWidget(C_Noin, firstRow, 0);
    grid->addWidget(SpinRow(sheet, nullptr, nullptr, T_latetime, "Label52", "分钟"), firstRow, 1);
    C_Noout = NamedCheck("C_Noout", "下班无签退时记为早退", sheet);
    T_leavetime = NamedSpin("T_leavetime", EarlyTimeSpin, sheet);
    grid->addWidget(C_Noout, firstRow + 1, 0);
    grid->addWidget(SpinRow(sheet, nullptr, nullptr, T_leavetime, "Label53", "分钟"), firstRow + 1, 1);
    T_MinLong = NamedSpin("T_MinLong", MinWorkLongSpin, sheet);
    T_MaxLong = NamedSpin("T_MaxLong", MaxWorkLongSpin, sheet);
    grid->addWidget(SpinRow(sheet, "Label54", "最小的有效工作时间长度", T_MinLong, "Label55", "分钟"), firstRow + 2, 0);
    grid->addWidget(SpinRow(sheet, "Label56", "最大的有效工作时间长度", T_MaxLong, "Label57", "分钟"), firstRow + 2, 1);
    auto *rest = Named(new QGroupBox(QString::fromUtf8("休息日"), sheet), "GroupBox6");
    auto *restLayout = new QHBoxLayout(rest);
    for (int k = 0; k < RestDayBoxes; ++k) {
        // The temporary QByteArray lives until the end of this statement, so the name pointer is
        // valid during the call but not afterwards.
        restDayBoxes[k] = NamedCheck(QByteArray("CheckBox" + QByteArray::number(k + 1)).constData(), WeekdayTexts[k], rest);
        restLayout->addWidget(restDayBoxes[k]);
    }
    grid->addWidget(rest, firstRow + 3, 0, 1, 2);
    return {twoDay, rest};
}

// Takes four rows and two columns: from firstRow 0, the two switches stand in column 0 of rows 0
// and 2, each with its minutes beside it, and the break deductions in column 1 of rows 1 and 3.
void TAttendanceRuleControls::addOvertimeRules(QWidget *sheet, QGridLayout *grid, int firstRow)
{
    C_AutoaddIn = NamedCheck("C_AutoaddIn", "上班", sheet);
    T_AddtimeIn = NamedSpin("T_AddtimeIn", OvertimeInSpin, sheet);
    C_DeductIn = NamedCheck("C_DeductIn", "上班前计算加班时扣除休息时间", sheet);
    grid->addWidget(C_AutoaddIn, firstRow, 0);
    grid->addWidget(SpinRow(sheet, nullptr, nullptr, T_AddtimeIn, "Label62", "分钟前签到计为加班"), firstRow, 1);
    grid->addWidget(C_DeductIn, firstRow + 1, 1);
    C_Autoadd = NamedCheck("C_Autoadd", "下班", sheet);
    T_Addtime = NamedSpin("T_Addtime", OvertimeOutSpin, sheet);
    C_Deduct = NamedCheck("C_Deduct", "下班后计算加班时扣除休息时间", sheet);
    grid->addWidget(C_Autoadd, firstRow + 2, 0);
    grid->addWidget(SpinRow(sheet, nullptr, nullptr, T_Addtime, "Label63", "分钟后签退计为加班"), firstRow + 2, 1);
    grid->addWidget(C_Deduct, firstRow + 3, 1);
}

// The box gets the sheet as parent but no place in a layout; the caller has to add the returned
// box to its own. labels must hold three texts, in the order of weightEdits.
QGroupBox *TAttendanceRuleControls::weightBox(QWidget *sheet, const char *caption, const char *const labels[3],
                                              bool numberKeysOnly)
{
    auto *weights = Named(new QGroupBox(QString::fromUtf8(caption), sheet), "GroupBox9");
    auto *weightLayout = new QHBoxLayout(weights);
    const char *const weightNames[] = {"T_gzr", "T_xxr", "T_jjr"};
    for (int k = 0; k < 3; ++k) {
        // The digit is appended to "Label9", which gives Label90, Label91 and Label92.
        weightLayout->addWidget(NamedLabel(QByteArray("Label9" + QByteArray::number(k)).constData(), labels[k], weights));
        weightEdits[k] = NamedEdit(weightNames[k], NumberEditLength, weights);
        if (numberKeysOnly)
            AcceptNumberKeys(weightEdits[k]);
        weightLayout->addWidget(weightEdits[k]);
    }
    return weights;
}

// Needs four columns. numberKeysOnly concerns only T_count here; weightBox() has its own switch
// for the weights.
void TAttendanceRuleControls::addItemEditors(QWidget *parent, QGridLayout *grid, bool numberKeysOnly)
{
    grid->addWidget(NamedLabel("Label58", "统计项目：", parent), 0, 0);
    T_xm = Named(new QListWidget(parent), "T_xm");
    for (const char *text : ItemTexts)
        T_xm->addItem(QString::fromUtf8(text));
    // The page and the wizard's step share these controls; their item texts are the rules form's.
    T_xm->setProperty("itemsSection", QStringLiteral("FrmKQset"));
    // The list spans rows 1 to 6 but the editors beside it end at row 4, which leaves rows 5 and 6
    // to the right free for the page.
    grid->addWidget(T_xm, 1, 0, 6, 1);
    grid->addWidget(NamedLabel("Label59", "单位名称：", parent), 1, 1);
    T_name = Named(new QComboBox(parent), "T_name");
    FillUnitNames(T_name);
    grid->addWidget(T_name, 1, 2, 1, 2);
    grid->addWidget(NamedLabel("Label60", "最小单位数：", parent), 2, 1);
    T_count = NamedEdit("T_count", NumberEditLength, parent);
    if (numberKeysOnly)
        AcceptNumberKeys(T_count);
    grid->addWidget(T_count, 2, 2, 1, 2);
    T_sr1 = NamedRadio("T_sr1", "向下舍弃", parent);
    T_sr2 = NamedRadio("T_sr2", "向上进位", parent);
    T_sr3 = NamedRadio("T_sr3", "四舍五入", parent);
    // These buttons sit directly on the parent, where Qt would make them exclusive with any other
    // radio button placed there. The group limits the exclusion to these three.
    auto *roundGroup = new QButtonGroup(parent);
    for (QRadioButton *button : {T_sr1, T_sr2, T_sr3})
        roundGroup->addButton(button);
    grid->addWidget(T_sr1, 3, 1);
    grid->addWidget(T_sr2, 3, 2);
    grid->addWidget(T_sr3, 3, 3);
    T_lj = NamedCheck("T_lj", "累计后进行舍入", parent);
    T_ac = NamedCheck("T_ac", "按次数进行计算", parent);
    grid->addWidget(T_lj, 4, 1, 1, 2);
    grid->addWidget(T_ac, 4, 3);
}

// Leaves e.secondDay as it was, so the caller must set it before using the struct.
// showParameters() does show it, which makes the two functions no exact mirror.
void TAttendanceRuleControls::readParameters(TAttendanceParameterEditors &e) const
{
    e.dayLong = T_daylong->value();
    e.noIn = C_Noin->isChecked();
    e.lateTime = T_latetime->value();
    e.noOut = C_Noout->isChecked();
    e.earlyTime = T_leavetime->value();
    e.minWorkLong = T_MinLong->value();
    e.maxWorkLong = T_MaxLong->value();
    for (int k = 0; k < RestDayBoxes; ++k)
        e.restDays[k] = restDayBoxes[k]->isChecked();
    e.autoAddIn = C_AutoaddIn->isChecked();
    e.addTimeIn = T_AddtimeIn->value();
    e.deductIn = C_DeductIn->isChecked();
    e.autoAdd = C_Autoadd->isChecked();
    e.addTime = T_Addtime->value();
    e.deductOut = C_Deduct->isChecked();
    for (int k = 0; k < 3; ++k)
        e.weights[k] = weightEdits[k]->text();
}

// Setting a widget to a new value emits its change signal, so a page that listens must tell this
// filling from the operator's input. A spin box also clamps a number outside its range, and
// readParameters() then returns the clamped number.
void TAttendanceRuleControls::showParameters(const TAttendanceParameterEditors &e)
{
    // For the two-day choice that follows, the wanted button is switched on, because Qt ignores an
    // attempt to switch off the checked button of an exclusive set.
    T_daylong->setValue(e.dayLong);
    (e.secondDay ? B_day2 : B_day1)->setChecked(true);
    C_Noin->setChecked(e.noIn);
    T_latetime->setValue(e.lateTime);
    C_Noout->setChecked(e.noOut);
    T_leavetime->setValue(e.earlyTime);
    T_MinLong->setValue(e.minWorkLong);
    T_MaxLong->setValue(e.maxWorkLong);
    for (int k = 0; k < RestDayBoxes; ++k)
        restDayBoxes[k]->setChecked(e.restDays[k]);
    C_AutoaddIn->setChecked(e.autoAddIn);
    T_AddtimeIn->setValue(e.addTimeIn);
    C_DeductIn->setChecked(e.deductIn);
    C_Autoadd->setChecked(e.autoAdd);
    T_Addtime->setValue(e.addTime);
    C_Deduct->setChecked(e.deductOut);
    for (int k = 0; k < 3; ++k)
        weightEdits[k]->setText(e.weights[k]);
}

void TAttendanceRuleControls::readItem(TStatItemEditors &e) const
{
    // A combo box without a selection reports -1; it is read as 0, the first unit.
    e.unitIndex = std::max(0, T_name->currentIndex());
    e.count = T_count->text();
    // Two flags carry three choices: with T_sr3 checked both are false, which stands for rounding
    // half up. showItem() decodes them the same way.
    e.roundDown = T_sr1->isChecked();
    e.roundUp = T_sr2->isChecked();
    e.addAll = T_lj->isChecked();
    e.times = T_ac->isChecked();
    e.symbol = T_zf->text();
}

// Rounding down wins if both flags are set, and rounding half up is shown if neither is.
// keepEqualTexts covers only T_count and T_zf; the other widgets keep no cursor that a repeated
// value could move.
void TAttendanceRuleControls::showItem(const TStatItemEditors &e, bool keepEqualTexts)
{
    T_name->setCurrentIndex(e.unitIndex);
    SetText(T_count, e.count, keepEqualTexts);
    if (e.roundDown)
        T_sr1->setChecked(true);
    else if (e.roundUp)
        T_sr2->setChecked(true);
    else
        T_sr3->setChecked(true);
    T_lj->setChecked(e.addAll);
    T_ac->setChecked(e.times);
    SetText(T_zf, e.symbol, keepEqualTexts);
}
