// The rights and copy dialogs driven as the operator drives them: ticks and group texts edited in the
// grid, the rights replaced on simulated terminals, another employee's rights shown read-only and
// copied; a screenshot of each under a real X server.
#include "management/access/ui/TFrmCopyPower.h"
#include "management/access/ui/TFrmSetPower.h"
#include "core/ui/gridview.h"
#include "setpower_fixture.h"
#include "tests/support/captionkeys.h"
#include "tests/management_ui/english_language.h"
#include "tests/support/test_application.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Puts the two dialogs on top of the terminal and rights helpers of SetPowerTest.
// TestApplication() runs before the base set-up because Qt allows no widget to be built without an
// application object.
class RightsDialogsTest : public SetPowerTest
{
protected:
    void SetUp() override
    {
        TestApplication();
        SetPowerTest::SetUp();
    }
    QModelIndex Cell(TFrmSetPower &dialog, int terminal, int column)
    {
        // Finds the row by terminal number, because the grid orders its rows by device group and a
        // fixed row index could point at another terminal.
        return dialog.model.index(dialog.model.rowOfKey(terminal), column);
    }
};

TEST_P(RightsDialogsTest, TicksAndGroupTextsInTheGridReplaceTheRightsOnTheTerminals)
{
    StartLibrary();
    sim::Terminal &t1 = Door(1, hall, {{101, 2}});
    sim::Terminal &t2 = Door(2, hall, {});
    const TSelectedEmployee a = Employee("101", "Ann"), b = Employee("102", "Bob");
    // The stored right matches what terminal 1 already holds for 101, so the grid opens with that
    // terminal ticked and the later untick is a real removal.
    Right("101", 1, 2);

    TFrmSetPower dialog(op, "101", {a, b}, false);
    ASSERT_EQ(dialog.model.rowCount(), 2);
    EXPECT_EQ(Cell(dialog, 1, dialog.model.yesnoColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(dialog.model.flags(Cell(dialog, 2, dialog.model.groupColumn)) & Qt::ItemIsEditable);

    // Terminal 1 lost, terminal 2 granted with group 5.
    ASSERT_TRUE(dialog.model.setData(Cell(dialog, 1, dialog.model.yesnoColumn), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(dialog.model.setData(Cell(dialog, 2, dialog.model.yesnoColumn), Qt::Checked, Qt::CheckStateRole));
    // The number before the dash is what gets stored, so "5-Night" becomes group 5; a tick without
    // a group text would be stored as group 0.
    ASSERT_TRUE(dialog.model.setData(Cell(dialog, 2, dialog.model.groupColumn), "5-Night"));
    EXPECT_EQ(Cell(dialog, 2, dialog.model.groupColumn).data().toString(), "5-Night");
    dialog.S_OK->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Both selected employees end with the state of the grid, not with a change to their own
    // rights: 101 loses terminal 1, and 102, who had no rights at all, gains terminal 2.
    EXPECT_EQ(Rights("101"), (std::map<int, int>{{2, 5}}));
    EXPECT_EQ(Rights("102"), (std::map<int, int>{{2, 5}}));
    EXPECT_TRUE(Held(t1).empty());
    EXPECT_EQ(Held(t2), (std::map<std::uint64_t, int>{{101, 5}, {102, 5}}));
    EXPECT_EQ(dialog.Gauge1->value(), 2);
}

TEST_P(RightsDialogsTest, TheCopyDialogShowsTheSourceReadOnlyAndCopiesItsRights)
{
    TerminalRow(1, hall);
    TerminalRow(2, gate);
    Employee("101", "Ann");
    const TSelectedEmployee b = Employee("102", "Bob");
    Right("101", 2, 5);
    Right("102", 1, 2);

    TFrmCopyPower dialog(op, {b});
    dialog.E_UID->setText("999");
    // No employee 999 exists, so the click ends in a message; viewShown is still unset at this
    // point.
    dialog.SpeedButton1->click();
    EXPECT_EQ(op.informed.last(), Box("输入的人员编号不存在，请检查！"));

    dialog.E_UID->setText("101");
    bool shown = false;
    // The hook runs while the click below is handled, with the read-only view as its argument. The
    // flag is needed because the expectations inside would pass unnoticed if the hook were never
    // called.
    dialog.viewShown = [&](TFrmSetPower &view) {
        shown = true;
        EXPECT_FALSE(view.S_OK->isEnabled());
        EXPECT_FALSE(view.model.flags(view.model.index(0, view.model.yesnoColumn)) & Qt::ItemIsUserCheckable);
        EXPECT_EQ(view.model.index(view.model.rowOfKey(2), view.model.yesnoColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    };
    dialog.SpeedButton1->click();
    EXPECT_TRUE(shown);

    dialog.S_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Bob's own right on terminal 1 is gone: the copy replaces the target's rights and does not
    // merge them with the source's {2, 5}.
    EXPECT_EQ(Rights("102"), (std::map<int, int>{{2, 5}}));
    EXPECT_EQ(op.informed.last(), Box("复制选择人员的功能权限完成！"));
}

TEST_P(RightsDialogsTest, AnOperatorWithoutTheRightIsStoppedByTheButton)
{
    TerminalRow(1, hall);
    const TSelectedEmployee a = Employee("101", "Ann");
    LoginUser.Power[4] = SystemWord({6});
    TFrmSetPower dialog(op, "101", {a}, false);
    // The tick itself needs no right. The check sits in the button's action, which stores nothing,
    // tells the operator and leaves the dialog unaccepted.
    dialog.model.setData(dialog.model.index(0, dialog.model.yesnoColumn), Qt::Checked, Qt::CheckStateRole);
    dialog.S_update->click();
    EXPECT_TRUE(Rights("101").empty());
    EXPECT_EQ(op.informed.last(), NoRight());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// Both dialogs as the operator sees them, with every caption in both language files; under Xvfb the
// pictures are kept in tests/artefacts/.
TEST_P(RightsDialogsTest, Screenshot)
{
    TerminalRow(1, hall);
    TerminalRow(2, gate);
    const TSelectedEmployee a = Employee("101", "Ann");
    Right("101", 2, 5);
    TFrmSetPower rights(op, "101", {a}, false);
    TFrmCopyPower copy(op, {a});
    // The list type is spelled out because the two pointers have different classes, from which no
    // common element type could be deduced.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&rights, &copy})
        CheckCaptionsAndShoot(dialog, dialog->objectName());
}

// In the English program both dialogs speak English from their first showing.
TEST_P(RightsDialogsTest, BothDialogsSpeakTheProgramsLanguage)
{
    // Declared before the dialogs so that the language is set when they are built, and, being
    // destroyed last, it outlives them.
    EnglishLanguage english;
    TerminalRow(1, hall);
    const TSelectedEmployee a = Employee("101", "Ann");
    TFrmSetPower rights(op, "101", {a}, false);
    TFrmCopyPower copy(op, {a});
    for (QDialog *dialog : std::initializer_list<QDialog *>{&rights, &copy}) {
        dialog->show();
        // Lets the events posted by show() run before the texts are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(ShownChineseTexts(dialog), QStringList()) << dialog->objectName().toStdString();
        // An empty caption would also pass the check for Chinese texts, so it is ruled out
        // separately.
        EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("L_Caption"))->text().isEmpty());
        dialog->hide();
    }
}

STLX_BOTH_KINDS(RightsDialogsTest);

} // namespace
