// The terminal dialogs' windows driven as the operator drives them, offscreen on both kinds of
// database, with the real device library and simulated terminals over loopback; the device tab opens
// them from its command table. Under a real X server every dialog leaves a screenshot.
#include "core/login/operatorlogin.h"
#include "core/operatorrights.h"
#include "platform/appdir.h"
#include "core/ui/gridview.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm_fixture.h"
#include "management/devices/devicetab.h"
#include "management/ui/terminaldialogs.h"
#include "management/ui/terminalrecordwindows.h"
#include "management/ui/terminalsettingswindows.h"
#include "tests/support/captionkeys.h"
#include "tests/support/test_application.h"
#include "english_language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace stlx;

namespace {

// Runs each test with an operator logged in and the device library started. The login, the busy
// flag and the current device are global, so they are set afresh before a test, and the login and
// device are dropped after it.
class TerminalWindowsTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        TestApplication();
        DeviceCommTest::SetUp();
        BusyFlag = false;
        LoginUser = TLoginUser();
        LoginUser.ID = 1;
        LoginUser.Name = "ADMIN";
        // -1 has all bits set, so no missing right stands in the way of the commands.
        LoginUser.Power.fill(-1);
        LoginUser.LoggedIn = true;
        // Comes last, when the base fixture and the login are ready.
        StartLibrary();
    }
    void TearDown() override
    {
        // The session is given up before the base fixture takes down what it was using.
        ResetCurrentDevice(DeviceSession());
        LoginUser = TLoginUser();
        LoginUser.LoggedIn = false;
        DeviceCommTest::TearDown();
    }
};

TEST_P(TerminalWindowsTest, TheParameterWindowLimitsTypingAndWritesWhatItShows)
{
    sim::Terminal &t = ConnectedListedTerminal(1, State(9501, "YU38X")); // a model with the door-contact delay
    TFrmSet dialog(op, "9501(T1)");
    // Fills the fields from the connected terminal, so the connection above has to come first.
    dialog.Prepare();
    dialog.show();
    EXPECT_EQ(dialog.E_Sleep->text(), "5");
    EXPECT_TRUE(dialog.S_OK->isEnabled());
    // No language is chosen in advance.
    EXPECT_EQ(dialog.E_language->currentIndex(), -1);

    dialog.E_Sleep->clear();
    QTest::keyClicks(dialog.E_Sleep, "300");
    // The limit works during typing: 300 would be over 250, so the field falls back to 250.
    EXPECT_EQ(dialog.E_Sleep->text(), "250");
    dialog.EdtMagnetic->clear();
    QTest::keyClicks(dialog.EdtMagnetic, "999");
    // Unlike the sleep time, this field accepts 999 while typing; its limit is applied only on
    // writing, as byte 12 of the second block shows below.
    EXPECT_EQ(dialog.EdtMagnetic->text(), "999");
    QTest::keyClicks(dialog.E_vol, "x"); // digits only
    EXPECT_EQ(dialog.E_vol->text(), "3");

    // The head field depends on the chosen Wiegand entry: index 2 opens it and index 1 closes it
    // again.
    dialog.E_Wiegand->setCurrentIndex(2);
    EXPECT_TRUE(dialog.E_wghead->isEnabled());
    dialog.E_Wiegand->setCurrentIndex(1);
    EXPECT_FALSE(dialog.E_wghead->isEnabled());

    dialog.S_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto block1 = Bodies(t, 0x31);
    ASSERT_EQ(block1.size(), 1u);
    // Byte 3 holds the sleep time, already limited in the field.
    EXPECT_EQ(block1[0][3], 250);
    const auto block2 = Bodies(t, 0x33);
    ASSERT_EQ(block2.size(), 1u);
    EXPECT_EQ(block2[0][12], 250); // the door-contact delay is held to its range when written
}

TEST_P(TerminalWindowsTest, TheTerminalWindowAddsWithTheNumberAsANumber)
{
    TFrmNew dialog(op);
    dialog.PrepareNew(4);
    dialog.show();
    EXPECT_EQ(dialog.E_ID->text(), "4");
    EXPECT_TRUE(dialog.E_ID->isEnabled());
    EXPECT_TRUE(dialog.RB2->isChecked());
    dialog.E_ID->clear();
    // The letter is dropped and the zeros stay visible as 007; the query below finds the terminal
    // under the number 7.
    QTest::keyClicks(dialog.E_ID, "0a07");
    EXPECT_EQ(dialog.E_ID->text(), "007");
    QTest::keyClicks(dialog.E_SID, "12");
    QTest::keyClicks(dialog.E_Name, "Gate");
    // This button is stored as LinkMode 4, and the modify window has to turn the 4 back into the
    // same button.
    dialog.RB5->click();
    dialog.S_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Scalar("select count(*) from FingerClient where ClientNumber=7 and Clientid=12 and LinkMode=4").toInt(), 1);

    TFrmNew modify(op);
    // Asserted, because the checks that follow mean nothing if terminal 7 was not found.
    ASSERT_TRUE(modify.PrepareModify(7));
    modify.show();
    // The number identifies the stored terminal, so it cannot be changed once it exists.
    EXPECT_FALSE(modify.E_ID->isEnabled());
    EXPECT_TRUE(modify.RB5->isChecked());
    EXPECT_EQ(modify.E_Name->text(), "Gate");
}

TEST_P(TerminalWindowsTest, AnIncompleteTerminalKeepsWhatWasTypedAndNamesTheField)
{
    EnglishLanguage english;
    TFrmNew dialog(op);
    dialog.PrepareNew(4);
    dialog.show();
    QTest::keyClicks(dialog.E_Name, "Gate");
    dialog.S_OK->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Messages are kept as caption, bar and text, and section() takes the text. value(0) gives an
    // empty string when there was no message, so the test fails without reading past the end.
    EXPECT_EQ(op.informed.value(0).section('|', 1),
              "The terminal information is incomplete!\nEnter the terminal's machine number (a whole number).");
    EXPECT_EQ(dialog.E_ID->text(), "4");
    EXPECT_EQ(dialog.E_Name->text(), "Gate");
    // The cursor is put into the field the message names, so the operator can type on at once.
    EXPECT_EQ(dialog.focusWidget(), dialog.E_SID);

    // The machine number typed in, the name cleared by mistake: the numbers stay, the name is asked for.
    op.informed.clear();
    QTest::keyClicks(dialog.E_SID, "12");
    dialog.E_Name->clear();
    dialog.S_OK->click();
    EXPECT_EQ(op.informed.value(0).section('|', 1), "The terminal information is incomplete!\nEnter the terminal's name.");
    EXPECT_EQ(dialog.E_ID->text(), "4");
    EXPECT_EQ(dialog.E_SID->text(), "12");
    EXPECT_EQ(dialog.focusWidget(), dialog.E_Name);
    // Neither of the two attempts may have left a row behind.
    EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), 0);
}

TEST_P(TerminalWindowsTest, BellsAddedInTheWindowAreKeptAtOkAndSent)
{
    sim::Terminal &t = ListedTerminal(1, State(9531));
    TFrmSetRing dialog(op, AppDir() + "MachineInfo.dat");
    dialog.show(); // loads the (missing) file: an empty list
    EXPECT_EQ(dialog.ListView1->rowCount(), 0);
    EXPECT_TRUE(dialog.CB[0]->isChecked()); // Monday to Friday at start
    EXPECT_FALSE(dialog.CB[6]->isChecked());
    dialog.T_Ringtime->setText("08:15");
    dialog.S_Add->click();
    dialog.T_Ringtime->setText("12:00");
    // The ticks for Monday to Friday are still set after the first bell was added, so the second
    // rings on six days.
    dialog.CB[6]->setChecked(true); // and Sunday
    dialog.S_Add->click();
    ASSERT_EQ(dialog.ListView1->rowCount(), 2);
    dialog.S_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto sent = Bodies(t, 0x55);
    ASSERT_EQ(sent.size(), 2u);
    // Number, hour, minute and days. Sunday is bit 0 and Monday to Friday are bits 1 to 5: 0x3E is
    // 111110 in binary, and Sunday, though the last box, makes it 0x3F.
    EXPECT_EQ(sent[0], (sim::Bytes{1, 8, 15, 0x3E}));
    EXPECT_EQ(sent[1], (sim::Bytes{2, 12, 0, 0x3F}));
}

// The device tab opens each dialog from its command table once the command's first step succeeded.
TEST_P(TerminalWindowsTest, TheDeviceTabOpensTheDialogs)
{
    ConnectedListedTerminal(1, State(9511));
    // Drops the session just made, so that the command has to connect by itself.
    ResetCurrentDevice(DeviceSession());
    TDeviceTab tab(op, nullptr);
    QWidget owner;
    InstallTerminalDialogs(tab, op, &owner);
    QStringList opened;
    // Closes the modal dialog as soon as one shows (the command first connects, pumping events).
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // No dialog yet: the timer keeps running and looks again 20 ms later.
        if (!modal)
            return;
        // Stopped before the dialog is closed, so that it acts once for each start.
        closer.stop();
        opened << modal->objectName();
        // The values are read here, while the dialog still exists.
        if (auto *set = qobject_cast<TFrmSet *>(modal))
            opened << set->E_Sleep->text() << (set->EdtMagnetic->isEnabled() ? "door delay" : "no door delay");
        if (auto *number = qobject_cast<TfrmChSid *>(modal))
            opened << number->edt1->text();
        static_cast<QDialog *>(modal)->reject();
    });
    // Has to be started before the command, which returns only when its dialog is closed.
    const auto closeNext = [&closer] { closer.start(); };
    for (const char *item : {"S_set2", "dxbrbtn1", "S_Setlan", "S_Message"}) {
        // The command works on the current row of the table, so the row is found again before each
        // one.
        ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {1}));
        closeNext();
        EXPECT_TRUE(tab.RunTerminalCommand(item)) << item;
        // The flag must be free again even though the dialog was cancelled, or the next command
        // could find the program busy.
        EXPECT_FALSE(BusyFlag);
    }
    // This terminal has no YU38X model set, so the door delay is disabled; 9511 is its own machine
    // number.
    EXPECT_EQ(opened, QStringList({"FrmSet", "5", "no door delay", "frmChSid", "9511", "FrmNetinfo", "FrmMessage"}));
}

// Every dialog with its captions in both language files, shot for the artefacts.
TEST_P(TerminalWindowsTest, Screenshot)
{
    ConnectedListedTerminal(1, State(9521));
    TFrmSet set(op, "9521(T1)");
    set.Prepare();
    TFrmNew add(op);
    add.PrepareNew(2);
    TFrmSetRing bells(op, AppDir() + "MachineInfo.dat");
    TFrmMessage messages(op, "1[T1]");
    TFrmSetStatus status(op, "9521(T1)");
    TFrmSetStatus2 status2(op, "9521(T1)");
    TFrmNetinfo network(op, "1(T1)");
    // Empty settings are enough for a picture, so nothing is read from the terminal for this one.
    network.Fill(TNetConfig{}, {}, {});
    TfrmChSid machine(op, "1(T1)");
    TfrmChCard cards(op, "1(T1)");
    Tfrmgprs gprs(op, "1(T1)");
    TFrmUnitInfo information(op, "1(T1)");
    // The dialogs are local objects, listed by address; each one's object name also names its
    // picture.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&set, &add, &bells, &messages, &status, &status2, &network, &machine,
                                                            &cards, &gprs, &information})
        CheckCaptionsAndShoot(dialog, dialog->objectName());
}

// Without this the parameterised tests above would have no database kind to run on.
STLX_BOTH_KINDS(TerminalWindowsTest);

} // namespace
