#include "settings/ui/attendanceparameterspage.h"

#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char *const ItemTexts[StatItemCount] = {"正常", "迟到", "早退", "公出", "请假", "旷工", "外出", "加班", "自由加班"};
const char *const WeekdayTexts[RestDayBoxes] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// A spin editor with its caption before and its unit after.
QWidget *SpinRow(QWidget *parent, const char *labelName, const char *caption, QSpinBox *spin, const char *unitName,
                 const char *unit)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (caption)
        layout->addWidget(NamedLabel(labelName, caption, row));
    layout->addWidget(spin);
    if (unit)
        layout->addWidget(NamedLabel(unitName, unit, row));
    layout->addStretch();
    return row;
}

} // namespace

TAttendanceParametersPage::TAttendanceParametersPage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("TabSheet7"));
    m_editor = std::make_unique<TAttendanceRulesEditor>(*context.dm, *context.op);
    auto *outer = new QVBoxLayout(this);
    pgc2 = Named(new QTabWidget(this), "pgc2");
    outer->addWidget(pgc2);

    // "Attendance"
    auto *ts4 = Named(new QWidget, "ts4");
    auto *attendance = new QGridLayout(ts4);
    T_daylong = NamedSpin("T_daylong", DayLongSpin, ts4);
    attendance->addWidget(SpinRow(ts4, "Label50", "一个工作日计为", T_daylong, "Label51", "分钟"), 0, 0);
    auto *twoDay = Named(new QGroupBox(QString::fromUtf8("时段跨两日时"), ts4), "GroupBox5");
    auto *twoDayLayout = new QHBoxLayout(twoDay);
    B_day1 = NamedRadio("B_day1", "计为第一日", twoDay);
    B_day2 = NamedRadio("B_day2", "计为第二日", twoDay);
    twoDayLayout->addWidget(B_day1);
    twoDayLayout->addWidget(B_day2);
    attendance->addWidget(twoDay, 1, 0);
    C_Noin = NamedCheck("C_Noin", "上班无签到时记为迟到", ts4);
    T_latetime = NamedSpin("T_latetime", LateTimeSpin, ts4);
    attendance->addWidget(C_Noin, 2, 0);
    attendance->addWidget(SpinRow(ts4, nullptr, nullptr, T_latetime, "Label52", "分钟"), 2, 1);
    C_Noout = NamedCheck("C_Noout", "下班无签退时记为早退", ts4);
    T_leavetime = NamedSpin("T_leavetime", EarlyTimeSpin, ts4);
    attendance->addWidget(C_Noout, 3, 0);
    attendance->addWidget(SpinRow(ts4, nullptr, nullptr, T_leavetime, "Label53", "分钟"), 3, 1);
    T_MinLong = NamedSpin("T_MinLong", MinWorkLongSpin, ts4);
    T_MaxLong = NamedSpin("T_MaxLong", MaxWorkLongSpin, ts4);
    attendance->addWidget(SpinRow(ts4, "Label54", "最小的有效工作时间长度", T_MinLong, "Label55", "分钟"), 4, 0);
    attendance->addWidget(SpinRow(ts4, "Label56", "最大的有效工作时间长度", T_MaxLong, "Label57", "分钟"), 4, 1);
    auto *rest = Named(new QGroupBox(QString::fromUtf8("休息日"), ts4), "GroupBox6");
    auto *restLayout = new QHBoxLayout(rest);
    for (int k = 0; k < RestDayBoxes; ++k) {
        restDayBoxes[k] = NamedCheck(QByteArray("CheckBox" + QByteArray::number(k + 1)).constData(), WeekdayTexts[k], rest);
        restLayout->addWidget(restDayBoxes[k]);
    }
    attendance->addWidget(rest, 5, 0, 1, 2);

    auto *items = Named(new QGroupBox(QString::fromUtf8("考勤统计项目"), ts4), "GroupBox7");
    auto *itemsLayout = new QGridLayout(items);
    itemsLayout->addWidget(NamedLabel("Label58", "统计项目：", items), 0, 0);
    T_xm = Named(new QListWidget(items), "T_xm");
    for (const char *text : ItemTexts)
        T_xm->addItem(QString::fromUtf8(text));
    itemsLayout->addWidget(T_xm, 1, 0, 6, 1);
    itemsLayout->addWidget(NamedLabel("Label59", "单位名称：", items), 1, 1);
    T_name = Named(new QComboBox(items), "T_name");
    FillUnitNames(T_name);
    itemsLayout->addWidget(T_name, 1, 2, 1, 2);
    itemsLayout->addWidget(NamedLabel("Label60", "最小单位数：", items), 2, 1);
    T_count = NamedEdit("T_count", NumberEditLength, items);
    AcceptNumberKeys(T_count);
    itemsLayout->addWidget(T_count, 2, 2, 1, 2);
    T_sr1 = NamedRadio("T_sr1", "向下舍弃", items);
    T_sr2 = NamedRadio("T_sr2", "向上进位", items);
    T_sr3 = NamedRadio("T_sr3", "四舍五入", items);
    auto *roundGroup = new QButtonGroup(items);
    for (QRadioButton *button : {T_sr1, T_sr2, T_sr3})
        roundGroup->addButton(button);
    itemsLayout->addWidget(T_sr1, 3, 1);
    itemsLayout->addWidget(T_sr2, 3, 2);
    itemsLayout->addWidget(T_sr3, 3, 3);
    T_lj = NamedCheck("T_lj", "累计后进行舍入", items);
    T_ac = NamedCheck("T_ac", "按次数进行计算", items);
    itemsLayout->addWidget(T_lj, 4, 1, 1, 2);
    itemsLayout->addWidget(T_ac, 4, 3);
    itemsLayout->addWidget(NamedLabel("Label61", "在报表中的表示字符：", items), 5, 1);
    T_zf = NamedEdit("T_zf", 2, items);
    itemsLayout->addWidget(T_zf, 5, 2);
    Button4 = NamedButton("Button4", "应用", items);
    itemsLayout->addWidget(Button4, 6, 3);
    attendance->addWidget(items, 6, 0, 1, 2);
    Button3 = NamedButton("Button3", "应用", ts4);
    attendance->addWidget(Button3, 7, 1, Qt::AlignRight);
    attendance->setRowStretch(8, 1);
    pgc2->addTab(ts4, QStringLiteral("Attendance"));

    // "Overtime"
    auto *ts5 = Named(new QWidget, "ts5");
    auto *overtime = new QGridLayout(ts5);
    C_AutoaddIn = NamedCheck("C_AutoaddIn", "上班", ts5);
    T_AddtimeIn = NamedSpin("T_AddtimeIn", OvertimeInSpin, ts5);
    C_DeductIn = NamedCheck("C_DeductIn", "上班前计算加班时扣除休息时间", ts5);
    overtime->addWidget(C_AutoaddIn, 0, 0);
    overtime->addWidget(SpinRow(ts5, nullptr, nullptr, T_AddtimeIn, "Label62", "分钟前签到计为加班"), 0, 1);
    overtime->addWidget(C_DeductIn, 1, 1);
    C_Autoadd = NamedCheck("C_Autoadd", "下班", ts5);
    T_Addtime = NamedSpin("T_Addtime", OvertimeOutSpin, ts5);
    C_Deduct = NamedCheck("C_Deduct", "下班后计算加班时扣除休息时间", ts5);
    overtime->addWidget(C_Autoadd, 2, 0);
    overtime->addWidget(SpinRow(ts5, nullptr, nullptr, T_Addtime, "Label63", "分钟后签退计为加班"), 2, 1);
    overtime->addWidget(C_Deduct, 3, 1);

    auto *levels = Named(new QGroupBox(QStringLiteral("OT Level"), ts5), "GroupBox8");
    auto *levelLayout = new QGridLayout(levels);
    const char *const columns[] = {"OT Level 1 (<=h)", "OT Level 2 (<=h)", "OT Level 3 (<=h)"};
    const char *const rows[] = {"工作日", "休息日", "节假日"};
    for (int c = 0; c < 3; ++c)
        levelLayout->addWidget(NamedLabel(QByteArray("Label7" + QByteArray::number(c)).constData(), columns[c], levels), 0,
                               c + 1);
    for (int r = 0; r < 3; ++r) {
        levelLayout->addWidget(NamedLabel(QByteArray("Label8" + QByteArray::number(r)).constData(), rows[r], levels), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            const int k = r * 3 + c;
            levelEdits[k] = NamedEdit(QByteArray("edt" + QByteArray::number(k + 3)).constData(), NumberEditLength, levels);
            AcceptNumberKeys(levelEdits[k]);
            levelLayout->addWidget(levelEdits[k], r + 1, c + 1);
        }
    }
    levelLayout->addWidget(NamedLabel("Label83", "* Setting of 0 indicates that the rating is not applicable", levels), 4, 0, 1,
                           4);
    overtime->addWidget(levels, 4, 0, 1, 2);
    auto *weights = Named(new QGroupBox(QStringLiteral("OT Calculation"), ts5), "GroupBox9");
    auto *weightLayout = new QHBoxLayout(weights);
    const char *const weightNames[] = {"T_gzr", "T_xxr", "T_jjr"};
    for (int k = 0; k < 3; ++k) {
        weightLayout->addWidget(NamedLabel(QByteArray("Label9" + QByteArray::number(k)).constData(), columns[k], weights));
        weightEdits[k] = NamedEdit(weightNames[k], NumberEditLength, weights);
        AcceptNumberKeys(weightEdits[k]);
        weightLayout->addWidget(weightEdits[k]);
    }
    overtime->addWidget(weights, 5, 0, 1, 2);
    btn29 = NamedButton("btn29", "应用", ts5);
    overtime->addWidget(btn29, 6, 1, Qt::AlignRight);
    overtime->setRowStretch(7, 1);
    pgc2->addTab(ts5, QStringLiteral("Overtime"));

    connect(Button3, &QPushButton::clicked, this, [this] { saveParameters(); });
    connect(btn29, &QPushButton::clicked, this, [this] { saveParameters(); });
    connect(Button4, &QPushButton::clicked, this, [this] { saveItem(); });
    connect(T_xm, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { switchItem(T_xm->row(item)); });
    // The "Overtime" sub-page's apply button carries the caption of the first one.
    connect(pgc2, &QTabWidget::currentChanged, this, [this] { btn29->setText(Button3->text()); });
}

void TAttendanceParametersPage::pageShown()
{
    const TAttendanceRulesEditor::TPage page = m_editor->Show();
    showParameters(page.parameters);
    showItem(page.item);
    T_xm->setCurrentRow(0);
    pgc2->setCurrentIndex(0);
}

void TAttendanceParametersPage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
}

TAttendanceParameterEditors TAttendanceParametersPage::parameterEditors() const
{
    TAttendanceParameterEditors e;
    e.dayLong = T_daylong->value();
    e.secondDay = !B_day1->isChecked();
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
    for (int k = 0; k < 9; ++k)
        e.levelBounds[k] = levelEdits[k]->text();
    for (int k = 0; k < 3; ++k)
        e.weights[k] = weightEdits[k]->text();
    return e;
}

TStatItemEditors TAttendanceParametersPage::itemEditors() const
{
    TStatItemEditors e;
    e.unitIndex = std::max(0, T_name->currentIndex());
    e.count = T_count->text();
    e.roundDown = T_sr1->isChecked();
    e.roundUp = T_sr2->isChecked();
    e.addAll = T_lj->isChecked();
    e.times = T_ac->isChecked();
    e.symbol = T_zf->text();
    return e;
}

void TAttendanceParametersPage::showParameters(const TAttendanceParameterEditors &e)
{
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
    for (int k = 0; k < 9; ++k)
        levelEdits[k]->setText(e.levelBounds[k]);
    for (int k = 0; k < 3; ++k)
        weightEdits[k]->setText(e.weights[k]);
}

void TAttendanceParametersPage::showItem(const TStatItemEditors &e)
{
    T_name->setCurrentIndex(e.unitIndex);
    T_count->setText(e.count);
    if (e.roundDown)
        T_sr1->setChecked(true);
    else if (e.roundUp)
        T_sr2->setChecked(true);
    else
        T_sr3->setChecked(true);
    T_lj->setChecked(e.addAll);
    T_ac->setChecked(e.times);
    T_zf->setText(e.symbol);
}

void TAttendanceParametersPage::saveParameters()
{
    TAttendanceParameterEditors editors = parameterEditors();
    m_editor->SaveParameters(editors);
    // A zero weight was stored as 1 and its edit says so.
    for (int k = 0; k < 3; ++k)
        weightEdits[k]->setText(editors.weights[k]);
}

void TAttendanceParametersPage::switchItem(int index)
{
    TStatItemEditors editors = itemEditors();
    if (m_editor->SwitchItem(index, editors) == TActionOutcome::Done)
        showItem(editors);
}

void TAttendanceParametersPage::saveItem()
{
    TStatItemEditors editors = itemEditors();
    m_editor->SaveItem(editors);
    showItem(editors);
}
