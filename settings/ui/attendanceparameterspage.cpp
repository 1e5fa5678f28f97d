/*
 * Builds the attendance parameters page with its two sub-tabs and carries values between the
 * widgets and a TAttendanceRulesEditor. pageShown fills the widgets from one Show call; the apply
 * buttons collect them into an editors struct, hand it to m_editor and write values from that
 * struct back. Button3 and btn29 both run saveParameters, so either one submits the whole
 * parameter set, including the level bounds of the other sub-tab. The statistics items have their
 * own path through switchItem and saveItem.
 */
#include "settings/ui/attendanceparameterspage.h"

#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
#include "settings/ui/pagewidgets.h"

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

TAttendanceParametersPage::TAttendanceParametersPage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("TabSheet7"));
    // Both context pointers are dereferenced here, so they must be set before the page is
    // constructed.
    m_editor = std::make_unique<TAttendanceRulesEditor>(*context.dm, *context.op);
    auto *outer = new QVBoxLayout(this);
    pgc2 = Named(new QTabWidget(this), "pgc2");
    outer->addWidget(pgc2);

    // "Attendance"
    auto *ts4 = Named(new QWidget, "ts4");
    auto *attendance = new QGridLayout(ts4);
    addDayRules(ts4, attendance, 1, 0, 2);

    auto *items = Named(new QGroupBox(QString::fromUtf8("考勤统计项目"), ts4), "GroupBox7");
    auto *itemsLayout = new QGridLayout(items);
    addItemEditors(items, itemsLayout, true);
    itemsLayout->addWidget(NamedLabel("Label61", "在报表中的表示字符：", items), 5, 1);
    T_zf = NamedEdit("T_zf", 2, items);
    itemsLayout->addWidget(T_zf, 5, 2);
    Button4 = NamedButton("Button4", "应用", items);
    itemsLayout->addWidget(Button4, 6, 3);
    attendance->addWidget(items, 6, 0, 1, 2);
    Button3 = NamedButton("Button3", "应用", ts4);
    attendance->addWidget(Button3, 7, 1, Qt::AlignRight);
    // The empty row below the last widget takes the spare height, which keeps the rows above it
    // together at the top.
    attendance->setRowStretch(8, 1);
    // ts4 was created without a parent; adding it as a tab hands its ownership to the tab widget.
    // The same holds for ts5.
    pgc2->addTab(ts4, QStringLiteral("Attendance"));

    // "Overtime"
    auto *ts5 = Named(new QWidget, "ts5");
    auto *overtime = new QGridLayout(ts5);
    addOvertimeRules(ts5, overtime, 0);

    auto *levels = Named(new QGroupBox(QStringLiteral("OT Level"), ts5), "GroupBox8");
    auto *levelLayout = new QGridLayout(levels);
    // These headings also label the weight box below, so a change here shows in both groups.
    const char *const columns[] = {"OT Level 1 (<=h)", "OT Level 2 (<=h)", "OT Level 3 (<=h)"};
    const char *const rows[] = {"工作日", "休息日", "节假日"};
    for (int c = 0; c < 3; ++c)
        levelLayout->addWidget(NamedLabel(QByteArray("Label7" + QByteArray::number(c)).constData(), columns[c], levels), 0,
                               c + 1);
    for (int r = 0; r < 3; ++r) {
        levelLayout->addWidget(NamedLabel(QByteArray("Label8" + QByteArray::number(r)).constData(), rows[r], levels), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            // Counts row by row: the second row's third column is 1 * 3 + 2 = 5 and its edit is
            // named edt8. Indexes 0 to 2 are thus work days, 3 to 5 rest days and 6 to 8 holidays.
            // parameterEditors and showLevels use the same index, so levelBounds must keep this
            // order.
            const int k = r * 3 + c;
            levelEdits[k] = NamedEdit(QByteArray("edt" + QByteArray::number(k + 3)).constData(), NumberEditLength, levels);
            AcceptNumberKeys(levelEdits[k]);
            levelLayout->addWidget(levelEdits[k], r + 1, c + 1);
        }
    }
    levelLayout->addWidget(NamedLabel("Label83", "* Setting of 0 indicates that the rating is not applicable", levels), 4, 0, 1,
                           4);
    overtime->addWidget(levels, 4, 0, 1, 2);
    QGroupBox *weights = weightBox(ts5, "OT Calculation", columns, true);
    overtime->addWidget(weights, 5, 0, 1, 2);
    btn29 = NamedButton("btn29", "应用", ts5);
    overtime->addWidget(btn29, 6, 1, Qt::AlignRight);
    overtime->setRowStretch(7, 1);
    pgc2->addTab(ts5, QStringLiteral("Overtime"));

    connect(Button3, &QPushButton::clicked, this, [this] { saveParameters(); });
    connect(btn29, &QPushButton::clicked, this, [this] { saveParameters(); });
    connect(Button4, &QPushButton::clicked, this, [this] { saveItem(); });
    // itemClicked fires for mouse clicks only, so the setCurrentRow call in pageShown does not
    // start a switch that would read the editors back.
    connect(T_xm, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { switchItem(T_xm->row(item)); });
    // The "Overtime" sub-page's apply button carries the caption of the first one.
    connect(pgc2, &QTabWidget::currentChanged, this, [this] { btn29->setText(Button3->text()); });
}

void TAttendanceParametersPage::pageShown()
{
    const TAttendanceRulesEditor::TPage page = m_editor->Show();
    showParameters(page.parameters);
    showLevels(page.parameters);
    showItem(page.item, false);
    T_xm->setCurrentRow(0);
    // Each showing starts again on the first sub-tab, whichever was open before.
    pgc2->setCurrentIndex(0);
}

void TAttendanceParametersPage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
}

TAttendanceParameterEditors TAttendanceParametersPage::parameterEditors() const
{
    TAttendanceParameterEditors e;
    readParameters(e);
    // Set after readParameters, so the state of B_day1 decides this field in any case. The radio
    // button stands for the opposite choice, hence the negation.
    e.secondDay = !B_day1->isChecked();
    for (int k = 0; k < 9; ++k)
        e.levelBounds[k] = levelEdits[k]->text();
    return e;
}

TStatItemEditors TAttendanceParametersPage::itemEditors() const
{
    TStatItemEditors e;
    readItem(e);
    return e;
}

void TAttendanceParametersPage::showLevels(const TAttendanceParameterEditors &e)
{
    for (int k = 0; k < 9; ++k)
        levelEdits[k]->setText(e.levelBounds[k]);
}

void TAttendanceParametersPage::saveParameters()
{
    TAttendanceParameterEditors editors = parameterEditors();
    // The weights are written back from the struct whatever the outcome, so the edits show what it
    // holds after the call.
    m_editor->SaveParameters(editors);
    // A zero weight was stored as 1 and its edit says so.
    for (int k = 0; k < 3; ++k)
        weightEdits[k]->setText(editors.weights[k]);
}

void TAttendanceParametersPage::switchItem(int index)
{
    // The edits are read before the switch, so the editor receives what was typed for the item
    // being left. The same struct then brings back the values to show; unless the outcome is Done,
    // the typed text stays in place.
    TStatItemEditors editors = itemEditors();
    if (m_editor->SwitchItem(index, editors) == TActionOutcome::Done)
        showItem(editors, false);
}

void TAttendanceParametersPage::saveItem()
{
    TStatItemEditors editors = itemEditors();
    m_editor->SaveItem(editors);
    // Shows the struct as it stands after the call, without looking at the result.
    showItem(editors, false);
}
