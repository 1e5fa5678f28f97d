#include "settings/ui/guiderulespage.h"

#include "core/ui/formtranslation.h"
#include "settings/ui/pagewidgets.h"
#include "settings/wizard/rulesstep.h"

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
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("FrmKQset");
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

TGuideRulesPage::TGuideRulesPage(TFrmKQset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
{
    setObjectName(Section);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    outer->addWidget(PageControl1);

    auto *sheet1 = Named(new QWidget, "TabSheet1");
    auto *grid = new QGridLayout(sheet1);
    grid->setVerticalSpacing(2);
    T_daylong = NamedSpin("T_daylong", DayLongSpin, sheet1);
    grid->addWidget(SpinRow(sheet1, "Label50", "一个工作日计为", T_daylong, "Label51", "分钟"), 0, 0);
    auto *twoDay = Named(new QGroupBox(QString::fromUtf8("时段跨两日时"), sheet1), "GroupBox5");
    auto *twoDayLayout = new QHBoxLayout(twoDay);
    twoDayLayout->setContentsMargins(6, 2, 6, 2);
    B_day1 = NamedRadio("B_day1", "计为第一日", twoDay);
    B_day2 = NamedRadio("B_day2", "计为第二日", twoDay);
    twoDayLayout->addWidget(B_day1);
    twoDayLayout->addWidget(B_day2);
    grid->addWidget(twoDay, 0, 1);
    C_Noin = NamedCheck("C_Noin", "上班无签到时记为迟到", sheet1);
    T_latetime = NamedSpin("T_latetime", LateTimeSpin, sheet1);
    grid->addWidget(C_Noin, 1, 0);
    grid->addWidget(SpinRow(sheet1, nullptr, nullptr, T_latetime, "Label52", "分钟"), 1, 1);
    C_Noout = NamedCheck("C_Noout", "下班无签退时记为早退", sheet1);
    T_leavetime = NamedSpin("T_leavetime", EarlyTimeSpin, sheet1);
    grid->addWidget(C_Noout, 2, 0);
    grid->addWidget(SpinRow(sheet1, nullptr, nullptr, T_leavetime, "Label53", "分钟"), 2, 1);
    T_MinLong = NamedSpin("T_MinLong", MinWorkLongSpin, sheet1);
    T_MaxLong = NamedSpin("T_MaxLong", MaxWorkLongSpin, sheet1);
    grid->addWidget(SpinRow(sheet1, "Label54", "最小的有效工作时间长度", T_MinLong, "Label55", "分钟"), 3, 0);
    grid->addWidget(SpinRow(sheet1, "Label56", "最大的有效工作时间长度", T_MaxLong, "Label57", "分钟"), 3, 1);
    auto *rest = Named(new QGroupBox(QString::fromUtf8("休息日"), sheet1), "GroupBox6");
    auto *restLayout = new QHBoxLayout(rest);
    restLayout->setContentsMargins(6, 2, 6, 2);
    for (int k = 0; k < RestDayBoxes; ++k) {
        restDayBoxes[k] = NamedCheck(QByteArray("CheckBox" + QByteArray::number(k + 1)).constData(), WeekdayTexts[k], rest);
        restLayout->addWidget(restDayBoxes[k]);
    }
    grid->addWidget(rest, 4, 0, 1, 2);
    C_AutoaddIn = NamedCheck("C_AutoaddIn", "上班", sheet1);
    T_AddtimeIn = NamedSpin("T_AddtimeIn", OvertimeInSpin, sheet1);
    C_DeductIn = NamedCheck("C_DeductIn", "上班前计算加班时扣除休息时间", sheet1);
    grid->addWidget(C_AutoaddIn, 5, 0);
    grid->addWidget(SpinRow(sheet1, nullptr, nullptr, T_AddtimeIn, "Label62", "分钟前签到计为加班"), 5, 1);
    grid->addWidget(C_DeductIn, 6, 1);
    C_Autoadd = NamedCheck("C_Autoadd", "下班", sheet1);
    T_Addtime = NamedSpin("T_Addtime", OvertimeOutSpin, sheet1);
    C_Deduct = NamedCheck("C_Deduct", "下班后计算加班时扣除休息时间", sheet1);
    grid->addWidget(C_Autoadd, 7, 0);
    grid->addWidget(SpinRow(sheet1, nullptr, nullptr, T_Addtime, "Label63", "分钟后签退计为加班"), 7, 1);
    grid->addWidget(C_Deduct, 8, 1);
    auto *weights = Named(new QGroupBox(QString::fromUtf8("加班倍率"), sheet1), "GroupBox9");
    auto *weightLayout = new QHBoxLayout(weights);
    weightLayout->setContentsMargins(6, 2, 6, 2);
    const char *const weightNames[] = {"T_gzr", "T_xxr", "T_jjr"};
    const char *const weightLabels[] = {"工作日", "休息日", "节假日"};
    for (int k = 0; k < 3; ++k) {
        weightLayout->addWidget(NamedLabel(QByteArray("Label9" + QByteArray::number(k)).constData(), weightLabels[k], weights));
        // The step has no key filter: what is no number is refused when it is stored.
        weightEdits[k] = NamedEdit(weightNames[k], NumberEditLength, weights);
        weightLayout->addWidget(weightEdits[k]);
    }
    grid->addWidget(weights, 9, 0, 1, 2);
    grid->setRowStretch(10, 1);
    PageControl1->addTab(sheet1, QStringLiteral("TabSheet1"));

    auto *sheet2 = Named(new QWidget, "TabSheet2");
    auto *items = new QGridLayout(sheet2);
    items->addWidget(NamedLabel("Label58", "统计项目：", sheet2), 0, 0);
    T_xm = Named(new QListWidget(sheet2), "T_xm");
    for (const char *text : ItemTexts)
        T_xm->addItem(QString::fromUtf8(text));
    items->addWidget(T_xm, 1, 0, 6, 1);
    items->addWidget(NamedLabel("Label59", "单位名称：", sheet2), 1, 1);
    T_name = Named(new QComboBox(sheet2), "T_name");
    FillUnitNames(T_name);
    items->addWidget(T_name, 1, 2, 1, 2);
    items->addWidget(NamedLabel("Label60", "最小单位数：", sheet2), 2, 1);
    T_count = NamedEdit("T_count", NumberEditLength, sheet2);
    items->addWidget(T_count, 2, 2, 1, 2);
    T_sr1 = NamedRadio("T_sr1", "向下舍弃", sheet2);
    T_sr2 = NamedRadio("T_sr2", "向上进位", sheet2);
    T_sr3 = NamedRadio("T_sr3", "四舍五入", sheet2);
    auto *roundGroup = new QButtonGroup(sheet2);
    for (QRadioButton *button : {T_sr1, T_sr2, T_sr3})
        roundGroup->addButton(button);
    items->addWidget(T_sr1, 3, 1);
    items->addWidget(T_sr2, 3, 2);
    items->addWidget(T_sr3, 3, 3);
    T_lj = NamedCheck("T_lj", "累计后进行舍入", sheet2);
    T_ac = NamedCheck("T_ac", "按次数进行计算", sheet2);
    items->addWidget(T_lj, 4, 1, 1, 2);
    items->addWidget(T_ac, 4, 3);
    auto *symbol = Named(new QGroupBox(QString::fromUtf8("表示字符"), sheet2), "GroupBox10");
    auto *symbolLayout = new QHBoxLayout(symbol);
    T_zf = NamedEdit("T_zf", 2, symbol);
    symbolLayout->addWidget(T_zf);
    symbolLayout->addStretch();
    items->addWidget(symbol, 5, 1, 1, 3);
    items->setRowStretch(6, 1);
    items->setColumnStretch(0, 1);
    PageControl1->addTab(sheet2, QStringLiteral("TabSheet2"));

    connect(T_xm, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        readItem();
        // A minimum unit that is no number keeps the item shown, and the list says which one that is.
        if (!m_step.T_xmClick(T_xm->row(item)))
            T_xm->setCurrentRow(m_step.editedItem());
        showItem();
    });
    // Every parameter edit goes to the step at once, so Next stores what is shown.
    for (QSpinBox *spin : {T_daylong, T_latetime, T_leavetime, T_MinLong, T_MaxLong, T_AddtimeIn, T_Addtime})
        connect(spin, &QSpinBox::valueChanged, this, [this] { readParameters(); });
    for (QAbstractButton *box :
         std::initializer_list<QAbstractButton *>{B_day1, B_day2, C_Noin, C_Noout, C_AutoaddIn, C_DeductIn, C_Autoadd, C_Deduct})
        connect(box, &QAbstractButton::toggled, this, [this] { readParameters(); });
    for (QCheckBox *box : restDayBoxes)
        connect(box, &QCheckBox::toggled, this, [this] { readParameters(); });
    for (QLineEdit *edit : weightEdits)
        connect(edit, &QLineEdit::textChanged, this, [this] { readParameters(); });
    connect(T_name, &QComboBox::currentIndexChanged, this, [this] { readItem(); });
    connect(T_count, &QLineEdit::textChanged, this, [this] { readItem(); });
    connect(T_zf, &QLineEdit::textChanged, this, [this] { readItem(); });
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{T_sr1, T_sr2, T_sr3, T_lj, T_ac})
        connect(box, &QAbstractButton::toggled, this, [this] { readItem(); });

    // The controls start from the step's values.
    const TAttendanceParameterEditors &p = m_step.parameters;
    m_filling = true;
    T_daylong->setValue(p.dayLong);
    (p.secondDay ? B_day2 : B_day1)->setChecked(true);
    C_Noin->setChecked(p.noIn);
    T_latetime->setValue(p.lateTime);
    C_Noout->setChecked(p.noOut);
    T_leavetime->setValue(p.earlyTime);
    T_MinLong->setValue(p.minWorkLong);
    T_MaxLong->setValue(p.maxWorkLong);
    for (int k = 0; k < RestDayBoxes; ++k)
        restDayBoxes[k]->setChecked(p.restDays[k]);
    C_AutoaddIn->setChecked(p.autoAddIn);
    T_AddtimeIn->setValue(p.addTimeIn);
    C_DeductIn->setChecked(p.deductIn);
    C_Autoadd->setChecked(p.autoAdd);
    T_Addtime->setValue(p.addTime);
    C_Deduct->setChecked(p.deductOut);
    for (int k = 0; k < 3; ++k)
        weightEdits[k]->setText(p.weights[k]);
    m_filling = false;
}

void TGuideRulesPage::refresh()
{
    // The window asks after every action and tick; the item is shown again only when the step was entered.
    if (m_shownEntry == m_step.entries())
        return;
    m_shownEntry = m_step.entries();
    if (!m_translated) {
        m_translated = true;
        // The tab captions and the item list's entries come with the controls.
        TranslateControls(this, Section);
        T_xm->setCurrentRow(-1);
        TranslateDropDownItems(T_name, Section);
    }
    // A zero weight was stored as 1 and its edit says so.
    for (int k = 0; k < 3; ++k)
        if (weightEdits[k]->text() != m_step.parameters.weights[k])
            weightEdits[k]->setText(m_step.parameters.weights[k]);
    showItem();
}

void TGuideRulesPage::readParameters()
{
    if (m_filling)
        return;
    TAttendanceParameterEditors &e = m_step.parameters;
    e.dayLong = T_daylong->value();
    e.secondDay = B_day2->isChecked();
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

void TGuideRulesPage::readItem()
{
    if (m_filling)
        return;
    TStatItemEditors &e = m_step.item;
    e.unitIndex = std::max(0, T_name->currentIndex());
    e.count = T_count->text();
    e.roundDown = T_sr1->isChecked();
    e.roundUp = T_sr2->isChecked();
    e.addAll = T_lj->isChecked();
    e.times = T_ac->isChecked();
    e.symbol = T_zf->text();
}

void TGuideRulesPage::showItem()
{
    const TStatItemEditors &e = m_step.item;
    m_filling = true;
    T_name->setCurrentIndex(e.unitIndex);
    if (T_count->text() != e.count)
        T_count->setText(e.count);
    if (e.roundDown)
        T_sr1->setChecked(true);
    else if (e.roundUp)
        T_sr2->setChecked(true);
    else
        T_sr3->setChecked(true);
    T_lj->setChecked(e.addAll);
    T_ac->setChecked(e.times);
    if (T_zf->text() != e.symbol)
        T_zf->setText(e.symbol);
    m_filling = false;
}
