/*
 * Shows one access group at a time, with a tick and a week of start and end times per slot, and
 * applies or sends the settings. The data passes through m_page: the editors are read into it, a
 * settings function changes it, and the editors are filled from it again. A row of the group list
 * doubles as the group's number. Switching groups and applying both follow this path, but the page
 * calls ApplyAccessGroup() only from save().
 */
#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
#include "management/access/accessgroups.h"
#include "settings/doorsettings.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/settingspages.h"
#include "settings/ui/timeeditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// These abbreviations become parts of object names, such as T_MonFrom1 and LabelAccessMon, so they
// are identifiers and not captions. Both arrays must keep the same day order.
const char *const WeekDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const WeekDayNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// Door access: the access groups 2 to 16 with up to four time zones each, and their transfer to the
// terminals.
class TDoorSettingsPage : public TTabPage
{
public:
    explicit TDoorSettingsPage(const TPageContext &context) : TTabPage(context)
    {
        setObjectName(QStringLiteral("TabSheet14"));
        auto *layout = new QGridLayout(this);
        layout->addWidget(NamedLabel("LabelAccessGroups", "门禁组列表：", this), 0, 0);
        T_xm3 = Named(new QListWidget(this), "T_xm3");
        T_xm3->setMaximumWidth(220);
        layout->addWidget(T_xm3, 1, 0, 3, 1);
        auto *nameRow = new QHBoxLayout;
        nameRow->addWidget(NamedLabel("LabelAccessName", "门禁组说明：", this));
        T_Memo2 = NamedEdit("T_Memo2", AccessGroupNameLength, this);
        nameRow->addWidget(T_Memo2, 1);
        layout->addLayout(nameRow, 0, 1, 1, 4);
        static const char *const slotNames[] = {"时段一", "时段二", "时段三", "时段四"};
        // k counts from 1 because object names, grid columns and m_page.slot() do; the member
        // arrays count from 0, hence k - 1. slotNames has four entries, so AccessSlotCount may not
        // exceed 4.
        for (int k = 1; k <= AccessSlotCount; ++k) {
            const QByteArray tick = "CB_time" + QByteArray::number(k);
            m_tick[k - 1] = NamedCheck(tick.constData(), slotNames[k - 1], this);
            layout->addWidget(m_tick[k - 1], 1, k);
            // Slots 1 to 4 get GroupBox24 to GroupBox27.
            const QByteArray boxName = "GroupBox" + QByteArray::number(23 + k);
            m_box[k - 1] = Named(new QGroupBox(QString::fromUtf8(slotNames[k - 1]), this), boxName.constData());
            auto *grid = new QGridLayout(m_box[k - 1]);
            if (k == 1) {
                // The row and column captions stand once, beside the first slot.
                grid->addWidget(NamedLabel("LabelAccessFrom", "开始", m_box[0]), 0, 1);
                grid->addWidget(NamedLabel("LabelAccessTo", "结束", m_box[0]), 0, 2);
            } else {
                grid->addWidget(new QLabel(m_box[k - 1]), 0, 1); // keeps the rows beside the first slot's
            }
            // The days fill rows 1 to 7, and the empty row 8 takes the spare height, so the day
            // rows stay close together at the top.
            grid->setRowStretch(8, 1);
            for (int day = 0; day < 7; ++day) {
                if (k == 1) {
                    const QByteArray label = "LabelAccess" + QByteArray(WeekDays[day]);
                    grid->addWidget(NamedLabel(label.constData(), WeekDayNames[day], m_box[0]), day + 1, 0);
                }
                for (int end = 0; end < 2; ++end) {
                    const QByteArray name = "T_" + QByteArray(WeekDays[day]) + (end ? "To" : "From") + QByteArray::number(k);
                    auto *edit = new TTimeEditor(name.constData(), TTimeEditor::Places::Digits, m_box[k - 1]);
                    edit->setText(QStringLiteral("00:00"));
                    // Each day has two neighbouring places, start and then end: Wednesday is day
                    // 2, so its end is at 2 * 2 + 1 = 5, and Sunday's end is at 13.
                    // AccessZoneTimeCount must therefore be 14 for the loops over m_times to meet
                    // filled pointers only.
                    m_times[k - 1][day * 2 + end] = edit;
                    grid->addWidget(edit, day + 1, end + 1);
                }
            }
            // A new check box is unticked, so its box starts disabled; from then on the connection
            // below makes the box follow the tick.
            m_box[k - 1]->setEnabled(false);
            layout->addWidget(m_box[k - 1], 2, k);
            connect(m_tick[k - 1], &QCheckBox::toggled, m_box[k - 1], &QWidget::setEnabled);
        }
        auto *buttons = new QHBoxLayout;
        S_Save2 = NamedButton("S_Save2", "应用", this);
        S_UpdateAccess = NamedButton("S_UpdateAccess", "更新门禁设置\n到终端设备", this);
        buttons->addStretch();
        buttons->addWidget(S_Save2);
        buttons->addWidget(S_UpdateAccess);
        layout->addLayout(buttons, 3, 1, 1, 4);
        layout->setRowStretch(3, 1);

        // An emptied list reports row -1, which is no group and is skipped.
        connect(T_xm3, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                showGroup(row);
        });
        connect(S_Save2, &QPushButton::clicked, this, [this] { save(); });
        // Neither the editors nor m_page are handed to the transfer, so times typed but not yet
        // applied don't go along.
        connect(S_UpdateAccess, &QPushButton::clicked, this,
                [this] { SendAccessSettings(*this->context().op, LoginUser, TerminalSelection(this->context())); });
    }

    void pageShown() override
    {
        FillAccessGroupList(*context().dm, m_page);
        // Clearing the list and choosing a row would each emit currentRowChanged, and the group
        // would be loaded on top of the direct call below. The blocker holds until the function
        // returns.
        const QSignalBlocker quiet(T_xm3);
        T_xm3->clear();
        T_xm3->addItems(m_page.groupList);
        T_xm3->setCurrentRow(FirstStoredAccessGroup);
        // Needed because the signal that normally loads the group is blocked here.
        showGroup(FirstStoredAccessGroup);
    }

    void retranslate() override { TranslateControls(this, QStringLiteral("FrmMain")); }

private:
    // Copies the texts as typed, without checking them. The slots of disabled boxes are copied
    // too, so their times aren't lost when a slot is unticked.
    void readEditors()
    {
        m_page.groupName = T_Memo2->text();
        for (int k = 1; k <= AccessSlotCount; ++k) {
            m_page.slot(k).ticked = m_tick[k - 1]->isChecked();
            for (int i = 0; i < AccessZoneTimeCount; ++i)
                m_page.slot(k).times[i] = m_times[k - 1][i]->text();
        }
    }

    // Writes every field from m_page, so readEditors() has to run first wherever typed values
    // should survive.
    void showEditors()
    {
        T_Memo2->setText(m_page.groupName);
        for (int k = 1; k <= AccessSlotCount; ++k) {
            m_tick[k - 1]->setChecked(m_page.slot(k).ticked);
            m_box[k - 1]->setEnabled(m_page.slot(k).ticked);
            for (int i = 0; i < AccessZoneTimeCount; ++i)
                m_times[k - 1][i]->setText(m_page.slot(k).times[i]);
        }
    }

    // Reading, loading and showing must keep this order: ShowAccessGroup() works on an m_page that
    // already holds the current texts, and whatever it leaves alone comes back to the editors
    // unchanged.
    void showGroup(int groupId)
    {
        readEditors(); // the editors keep their texts where the group has no zone of its own
        ShowAccessGroup(*context().dm, m_page, groupId);
        showEditors();
    }

    void save()
    {
        // Without a selected row this is -1, and the range test at the end then keeps the list
        // from being touched.
        const int groupId = T_xm3->currentRow();
        readEditors();
        ApplyAccessGroup(*context().dm, m_page, groupId, *context().op);
        showEditors(); // times that were no time of day show "00:00" now
        // The list text is taken again from m_page after applying, so a changed description shows
        // without refilling the list and losing the selection.
        if (groupId >= 0 && groupId < m_page.groupList.size() && T_xm3->item(groupId))
            T_xm3->item(groupId)->setText(m_page.groupList.at(groupId));
    }

    TAccessPage m_page;
    QListWidget *T_xm3;
    QLineEdit *T_Memo2;
    QCheckBox *m_tick[AccessSlotCount];
    QGroupBox *m_box[AccessSlotCount];
    // First index the slot, second the place within the week, both from 0: the end of Monday in
    // the second slot is m_times[1][1].
    QLineEdit *m_times[AccessSlotCount][AccessZoneTimeCount];
    QPushButton *S_Save2, *S_UpdateAccess;
};

} // namespace

// Other code reaches the page only through this function, since its class is local to this unit.
TTabPage *CreateDoorSettingsPage(const TPageContext &context)
{
    return new TDoorSettingsPage(context);
}
