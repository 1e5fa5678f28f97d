#include "settings/ui/guiderulespage.h"

#include "core/ui/formtranslation.h"
#include "settings/ui/pagewidgets.h"
#include "settings/wizard/rulesstep.h"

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

const QString RulesSection = QStringLiteral("FrmKQset");

} // namespace

TGuideRulesPage::TGuideRulesPage(TFrmKQset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
{
    setObjectName(RulesSection);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    outer->addWidget(PageControl1);

    auto *sheet1 = Named(new QWidget, "TabSheet1");
    auto *grid = new QGridLayout(sheet1);
    grid->setVerticalSpacing(2);
    for (QGroupBox *box : addDayRules(sheet1, grid, 0, 1, 1))
        box->layout()->setContentsMargins(6, 2, 6, 2);
    addOvertimeRules(sheet1, grid, 5);
    const char *const weightLabels[] = {"工作日", "休息日", "节假日"};
    // The step has no key filter: what is no number is refused when it is stored.
    QGroupBox *weights = weightBox(sheet1, "加班倍率", weightLabels, false);
    weights->layout()->setContentsMargins(6, 2, 6, 2);
    grid->addWidget(weights, 9, 0, 1, 2);
    grid->setRowStretch(10, 1);
    PageControl1->addTab(sheet1, QStringLiteral("TabSheet1"));

    auto *sheet2 = Named(new QWidget, "TabSheet2");
    auto *items = new QGridLayout(sheet2);
    addItemEditors(sheet2, items, false);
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
        storeItem();
        // A minimum unit that is no number keeps the item shown, and the list says which one that is.
        if (!m_step.T_xmClick(T_xm->row(item)))
            T_xm->setCurrentRow(m_step.editedItem());
        showStepItem();
    });
    // Every parameter edit goes to the step at once, so Next stores what is shown.
    for (QSpinBox *spin : {T_daylong, T_latetime, T_leavetime, T_MinLong, T_MaxLong, T_AddtimeIn, T_Addtime})
        connect(spin, &QSpinBox::valueChanged, this, [this] { storeParameters(); });
    for (QAbstractButton *box :
         std::initializer_list<QAbstractButton *>{B_day1, B_day2, C_Noin, C_Noout, C_AutoaddIn, C_DeductIn, C_Autoadd, C_Deduct})
        connect(box, &QAbstractButton::toggled, this, [this] { storeParameters(); });
    for (QCheckBox *box : restDayBoxes)
        connect(box, &QCheckBox::toggled, this, [this] { storeParameters(); });
    for (QLineEdit *edit : weightEdits)
        connect(edit, &QLineEdit::textChanged, this, [this] { storeParameters(); });
    connect(T_name, &QComboBox::currentIndexChanged, this, [this] { storeItem(); });
    connect(T_count, &QLineEdit::textChanged, this, [this] { storeItem(); });
    connect(T_zf, &QLineEdit::textChanged, this, [this] { storeItem(); });
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{T_sr1, T_sr2, T_sr3, T_lj, T_ac})
        connect(box, &QAbstractButton::toggled, this, [this] { storeItem(); });

    // The controls start from the step's values.
    m_filling = true;
    showParameters(m_step.parameters);
    m_filling = false;
}

void TGuideRulesPage::refresh()
{
    // The item is shown again only when the step was entered.
    if (!newEntry(m_step.entries()))
        return;
    if (firstTranslation()) {
        // The tab captions and the item list's entries come with the controls.
        TranslateControls(this, RulesSection);
        TranslateDropDownItems(T_name, RulesSection);
    }
    // A zero weight was stored as 1 and its edit says so.
    for (int k = 0; k < 3; ++k)
        if (weightEdits[k]->text() != m_step.parameters.weights[k])
            weightEdits[k]->setText(m_step.parameters.weights[k]);
    showStepItem();
}

void TGuideRulesPage::storeParameters()
{
    if (m_filling)
        return;
    readParameters(m_step.parameters);
    m_step.parameters.secondDay = B_day2->isChecked();
}

void TGuideRulesPage::storeItem()
{
    if (m_filling)
        return;
    readItem(m_step.item);
}

void TGuideRulesPage::showStepItem()
{
    m_filling = true;
    // The list says whose settings the editors show.
    T_xm->setCurrentRow(m_step.editedItem());
    showItem(m_step.item, true);
    m_filling = false;
}
