/*
 * Sets up spin boxes, unit drop-downs and a box of rule editors, and swaps drop-down texts for
 * translated ones. TRuleEditorGroup creates its editors once in the constructor; after that show()
 * writes a TRuleEditors value into them and read() collects one back. Choices travel as positions
 * (unit index, rounding 0 to 2), not as texts, so the order of entries and buttons is part of the
 * data's meaning.
 */
#include "settings/ui/pagewidgets.h"

#include "core/language.h"
#include "settings/attendancerules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

QSpinBox *NamedSpin(const char *name, const TSpinRange &range, QWidget *parent)
{
    auto *spin = Named(new QSpinBox(parent), name);
    // The range has to come before the value: QSpinBox clamps to its current range, which starts
    // as 0 to 99, so a built-in value of 120 would otherwise end up as 99.
    spin->setRange(range.minimum, range.maximum);
    spin->setSingleStep(range.step);
    spin->setValue(range.builtIn);
    return spin;
}

void FillUnitNames(QComboBox *box)
{
    // Clearing first lets a second call refill the list instead of doubling it. The order of the
    // three entries fixes the indexes 0, 1 and 2 that read() hands out.
    box->clear();
    box->addItems({QString::fromUtf8("分钟"), QString::fromUtf8("小时"), QString::fromUtf8("工作日")});
    // Every unit list says the same: the texts are those of the attendance rules' form.
    box->setProperty("itemsSection", QStringLiteral("FrmKQset"));
    box->setProperty("itemsName", QStringLiteral("T_name"));
}

TRuleEditorGroup::TRuleEditorGroup(const char *suffix, QWidget *parent)
{
    // Both helpers return a temporary QByteArray, so constData() is valid just until the end of
    // the statement that calls it. With suffix "2", roundName(1) gives "T_sr12".
    const auto name = [suffix](const char *stem) { return QByteArray(stem) + suffix; };
    const auto roundName = [suffix](int k) { return "T_sr" + QByteArray::number(k) + suffix; };
    m_box = new QGroupBox(parent);
    m_box->setObjectName(QString::fromLatin1("GroupRule") + QLatin1String(suffix));
    auto *grid = new QGridLayout(m_box);
    unit = Named(new QComboBox(m_box), name("T_Name").constData());
    FillUnitNames(unit);
    count = NamedEdit(name("T_count").constData(), NumberEditLength, m_box);
    AcceptNumberKeys(count);
    rounding[0] = NamedRadio(roundName(1).constData(), "向下舍弃", m_box);
    rounding[1] = NamedRadio(roundName(2).constData(), "向上进位", m_box);
    rounding[2] = NamedRadio(roundName(3).constData(), "四舍五入", m_box);
    // The group makes the three buttons exclusive, and the box owns it as its parent.
    auto *group = new QButtonGroup(m_box);
    for (QRadioButton *button : rounding)
        group->addButton(button);
    // One button must be checked from the start, because read() reports 2 when neither of the
    // first two is.
    rounding[0]->setChecked(true);
    addAll = NamedCheck(name("T_lj").constData(), "累计后进行舍入", m_box);
    times = NamedCheck(name("T_ac").constData(), "按次数进行计算", m_box);
    grid->addWidget(NamedLabel(name("LabelUnit").constData(), "单位名称：", m_box), 0, 0);
    grid->addWidget(unit, 0, 1, 1, 2);
    grid->addWidget(NamedLabel(name("LabelCount").constData(), "最小单位数：", m_box), 1, 0);
    grid->addWidget(count, 1, 1, 1, 2);
    for (int k = 0; k < 3; ++k)
        grid->addWidget(rounding[k], 2, k);
    grid->addWidget(addAll, 3, 0, 1, 2);
    grid->addWidget(times, 3, 2);
}

TRuleEditors TRuleEditorGroup::read() const
{
    TRuleEditors editors;
    // An empty selection has index -1 and is read as the first unit, 0.
    editors.unitIndex = std::max(0, unit->currentIndex());
    editors.count = count->text();
    editors.rounding = rounding[0]->isChecked() ? 0 : rounding[1]->isChecked() ? 1 : 2;
    editors.addAll = addAll->isChecked();
    editors.times = times->isChecked();
    return editors;
}

void TRuleEditorGroup::show(const TRuleEditors &editors)
{
    unit->setCurrentIndex(editors.unitIndex);
    count->setText(editors.count);
    // The result indexes a three-element array, so it has to be 0 to 2. Checking that button
    // unchecks the other two through the group.
    rounding[StoredRounding(editors.rounding)]->setChecked(true);
    addAll->setChecked(editors.addAll);
    times->setChecked(editors.times);
}

void TranslateDropDownItems(QComboBox *box, const QString &section)
{
    // Blank lines are dropped before counting, so they cannot hold the place of an entry: "A", an
    // empty line and "B" count as two lines.
    const QStringList lines = TranslateText(section, box->objectName() + QStringLiteral(".Items.Text"), QString())
                                  .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    // With three entries, two lines change nothing, while a fourth line is ignored. It is all or
    // nothing, so a list never mixes languages.
    if (lines.size() < box->count())
        return;
    // Renaming the current entry can emit currentTextChanged; blocking the box keeps a translation
    // from looking like a user's choice to connected handlers.
    const QSignalBlocker blocker(box);
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i, lines[i]);
}
