// The device tab's search panel and the set-up dialog on the offscreen platform, against simulated
// terminals on a loopback segment (the search target is the segment's loopback port, so nothing is
// broadcast); with pictures of both under Xvfb.
#include "artefacts.h"
#include "captionkeys.h"
#include "english_language.h"
#include "event_wait.h"
#include "modal_wait.h"
#include "test_application.h"

#include "core/language.h"
#include "management/udp/ui/TFrmUDPSet.h"
#include "management/udp/ui/udpsearchpanel.h"
#include "platform/crc16.h"
#include "scriptedoperator.h"
#include "tools/terminal_sim_udp.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;

namespace {

// Gives the texts of one line across all columns. For a row that does not exist topLevelItem()
// returns null, the loop does not run and the result is an empty list, so a comparison fails
// instead of crashing.
QStringList Line(QTreeWidget *list, int row)
{
    QStringList texts;
    QTreeWidgetItem *item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

class SearchWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        TUdpSearchSettings s;
        s.targetAddress = "127.0.0.1";
        // The port is asked for here, before a test calls Start(), so the segment must know it by
        // then.
        s.targetPort = segment.Port();
        s.bindAddress = "127.0.0.1";
        // Port 0 lets the system choose a free one, so SendRaw has to ask the search for the port
        // instead of using a constant.
        s.localPort = 0;
        panel = std::make_unique<TUdpSearchPanel>(op, s);
        panel->resize(1100, 400);
    }
    void TearDown() override
    {
        // The panel goes first, so that it is no longer there to use the segment when that stops.
        panel.reset();
        segment.Stop();
    }
    // setSelected() adds to a selection, so the old one is cleared first to leave exactly one
    // line. The row must exist, as the item is used without a check.
    void Select(int row)
    {
        panel->ListView->clearSelection();
        panel->ListView->topLevelItem(row)->setSelected(true);
    }
    // Sends raw bytes to the panel's listener, as a terminal on the segment would.
    void SendRaw(const QByteArray &bytes)
    {
        sim::SendToLoopback(panel->Search().localPort(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    ScriptedOperator op;
    sim::UdpSegment segment;
    std::unique_ptr<TUdpSearchPanel> panel;
};

} // namespace

TEST_F(SearchWindowsTest, ThreeTerminalsShowAsThreeLinesAndANewSearchClearsThem)
{
    // This terminal answers twice with the same serial number and MAC, first in the short form and
    // then in the long one, and may take up only one line.
    segment.Add(sim::SearchedTerminal(0xA1,
                                      {sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), false, 10),
                                       sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), true, 10)},
                                      1));
    segment.Add(sim::SearchedTerminal(0xB2, {sim::SearchAnswerBody("MIRU2YX", "SN-B", sim::SegmentMac(2), true, 11)}, 2));
    segment.Add(sim::SearchedTerminal(0xC3, {sim::SearchAnswerBody("B3", "SN-C", sim::SegmentMac(3), false, 12)}, 3));
    segment.Start();

    // Without a selected line there is no terminal whose web page could be opened.
    EXPECT_FALSE(panel->B_web->isEnabled());
    panel->btn18->click();
    ASSERT_TRUE(WaitUntil([&] { return panel->ListView->topLevelItemCount() == 3; }));
    Settle(); // the first terminal's second answer has arrived and was dropped
    ASSERT_EQ(panel->ListView->topLevelItemCount(), 3);
    // 0xA1 is shown as 161. The last two columns are empty because the short answer came first and
    // was kept; the long one after it did not fill them in.
    EXPECT_EQ(Line(panel->ListView, 0), (QStringList{"1", "J8QEX", "161", "SN-A", "192.168.1.10", "255.255.255.0", "192.168.1.1",
                                                     "00-1A-2B-3C-4D-01", "0.0.0.0", "5010", "Server", "03.10.01", "", ""}));
    EXPECT_EQ(Line(panel->ListView, 1).mid(0, 3), (QStringList{"2", "MIRU2YX", "178"}));
    EXPECT_EQ(Line(panel->ListView, 1)[13], "http://cloud.example"); // the long answer carries the URL
    EXPECT_EQ(Line(panel->ListView, 2)[7], "00-1A-2B-3C-4D-03");

    // A click on one line offers set-up and add, and web login for a model with a web page.
    Select(0);
    EXPECT_TRUE(panel->btn19->isEnabled());
    EXPECT_TRUE(panel->B_AddC->isEnabled());
    EXPECT_TRUE(panel->B_web->isEnabled());
    QList<QUrl> opened;
    // The address is caught from the signal, which shows what would be opened.
    QObject::connect(panel.get(), &TUdpSearchPanel::webPageRequested, [&](const QUrl &url) { opened << url; });
    panel->B_web->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://192.168.1.10")});
    Select(2);
    EXPECT_FALSE(panel->B_web->isEnabled()); // B3 has none
    // Row 1 is added without clearing, so it is selected together with row 2.
    panel->ListView->topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(panel->btn19->isEnabled()); // two lines: none of the three

    // A new search empties the list first, then the terminals fill it again.
    int emptied = 0;
    // An item view can announce its emptying as a reset or as removed rows. Both are counted, so
    // the check does not depend on which way the list is cleared.
    QObject::connect(panel->ListView->model(), &QAbstractItemModel::modelReset, [&] { ++emptied; });
    QObject::connect(panel->ListView->model(), &QAbstractItemModel::rowsRemoved, [&] { ++emptied; });
    panel->btn18->click();
    EXPECT_GE(emptied, 1);
    // Looked at straight after the click, before the test waits for answers; a list that kept its
    // old lines would still have three.
    EXPECT_LT(panel->ListView->topLevelItemCount(), 3);
    ASSERT_TRUE(WaitUntil([&] { return panel->ListView->topLevelItemCount() == 3; }));
    // The numbering starts again with the new search; lines counted on from the old list would end
    // in 6.
    EXPECT_EQ(Line(panel->ListView, 2)[0], "3");
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(SearchWindowsTest, TheSetupDialogSendsBothLengthsAndEachTerminalIsConfirmedOnce)
{
    // One short and one long answer, so that the dialog is opened once for each kind.
    segment.Add(sim::SearchedTerminal(0x55, {sim::SearchAnswerBody("J8QEX", "SN-1", sim::SegmentMac(1), false, 21)}, 1));
    segment.Add(sim::SearchedTerminal(0x66, {sim::SearchAnswerBody("J8QEX", "SN-2", sim::SegmentMac(2), true, 22)}, 2));
    segment.Start();

    // Without a selection: "Msg40".
    panel->btn18->click();
    ASSERT_TRUE(WaitUntil([&] { return panel->ListView->topLevelItemCount() == 2; }));
    panel->btn19->click();
    EXPECT_EQ(op.informed, QStringList(MsgBoxCaption + QString::fromUtf8("|尚未选择考勤机！")));
    op.informed.clear();

    QStringList modes, offered;
    for (int row = 0; row < 2; ++row) {
        // Column 12 is filled only by a long answer. The kind is read from the line because either
        // terminal may answer first, so its row number says nothing.
        const bool longAnswer = !Line(panel->ListView, row)[12].isEmpty();
        Select(row);
        // Must be in place before the click below: the dialog is modal, and click() does not
        // return until it has closed.
        OnNextModal<TFrmUDPSet>([&, row](TFrmUDPSet *d) {
            offered << QString::number(d->CB01->count());
            modes << d->CB01->currentText();
            // The DNS field can be edited only for a terminal whose answer had one.
            EXPECT_EQ(d->edt1->isEnabled(), longAnswer);
            d->Edit1->setText("admin");
            d->Edit2->setText("Pw-7381");
            d->Edit4->setText(QStringLiteral("192.168.1.%1").arg(100 + row));
            d->B_Set->click();
        });
        panel->btn19->click();
    }
    // The search and two set-ups: 67 bytes without a DNS server, 171 with one.
    const auto frames = segment.Received(3, 2000);
    ASSERT_EQ(frames.size(), 3u);
    // Frame 0 is the search itself, so the set-ups are frames 1 and 2.
    std::vector<std::size_t> sizes{frames[1].raw.size(), frames[2].raw.size()};
    // They were sent in the order of the lines, which depends on who answered first; sorting makes
    // the comparison independent of that.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{67, 171}));
    EXPECT_EQ(modes, (QStringList{QString::fromUtf8("服务器"), QString::fromUtf8("服务器")}));
    // Sorted for the same reason; modes needs no sorting, as both its entries are expected to be
    // equal.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (QStringList{"2", "3"})); // Client+DDNS only with a DNS server

    // Two terminals took their settings: two confirmations.
    ASSERT_TRUE(WaitUntil([&] { return op.informed.size() == 2; }));
    EXPECT_EQ(op.informed[0], QString::fromUtf8("System|设置完成，请重新搜索设备，进行确认。"));

    // A terminal that answers twice is confirmed once.
    QByteArray again = QByteArray::fromHex("A500000055830000");
    again += char(2);
    again += QByteArray(2, '\0');
    // The checksum covers the eleven bytes put together so far and must be computed before it is
    // appended itself.
    const std::uint16_t crc =
        CalcCrc16(reinterpret_cast<const std::uint8_t *>(again.constData()), static_cast<std::size_t>(again.size()));
    // Low byte first, then the high byte.
    again += char(crc & 0xFF);
    again += char(crc >> 8);
    SendRaw(again);
    SendRaw(again);
    // Gives the second frame time to arrive; counting at once could miss a confirmation that came
    // late.
    Settle();
    // Two equal frames add one message to the two from the dialogs.
    EXPECT_EQ(op.informed.size(), 3);
    EXPECT_EQ(panel->Search().ListResult().size(), 3);
}

TEST_F(SearchWindowsTest, TheEditorsFilterKeysAndBadSettingsKeepTheDialogOpen)
{
    // The row is filled in by hand, so the dialog can be tested without a search or an answering
    // terminal.
    TFoundTerminal row;
    row.deviceType = "J8QEX";
    row.machineNumber = 7;
    row.ip = "10.0.0.5";
    row.mask = "255.0.0.0";
    row.gateway = "10.0.0.1";
    row.serverIp = "10.0.0.2";
    row.mac = "00-1A-2B-3C-4D-01";
    row.port = 5010;
    row.mode = UdpModeClient;
    TFrmUDPSet dialog(op, panel->Search(), UdpSetupFieldsFor(row, true), row.mac);
    dialog.show();
    EXPECT_EQ(dialog.CB01->currentIndex(), 1); // by the mode byte, whatever the item's text

    // Typing 1, 9, 2, 1, 6, 8 into an empty address field gives 192.168.
    dialog.Edit4->clear();
    dialog.Edit4->setFocus();
    QTest::keyClicks(dialog.Edit4, "192168");
    EXPECT_EQ(dialog.Edit4->text(), "192.168");
    // The letter is dropped and the dot is taken, so only one character is added.
    QTest::keyClicks(dialog.Edit4, "a.");
    EXPECT_EQ(dialog.Edit4->text(), "192.168.");
    // The dot can be deleted again; the field must not put it straight back after the third digit.
    QTest::keyClick(dialog.Edit4, Qt::Key_Backspace);
    EXPECT_EQ(dialog.Edit4->text(), "192.168");

    // Pasting: only an address the system accepts, never 255.255.255.255.
    dialog.Edit5->selectAll();
    dialog.Edit5->setFocus();
    QGuiApplication::clipboard()->setText("255.255.255.255");
    QTest::keyClick(dialog.Edit5, Qt::Key_V, Qt::ControlModifier);
    // The whole text was selected, yet the refused paste leaves it there instead of clearing it.
    EXPECT_EQ(dialog.Edit5->text(), "255.0.0.0");
    QGuiApplication::clipboard()->setText("255.255.0.0");
    QTest::keyClick(dialog.Edit5, Qt::Key_V, Qt::ControlModifier);
    // The selection outlasted the refused paste, so the accepted address replaces the old text and
    // is not appended to it.
    EXPECT_EQ(dialog.Edit5->text(), "255.255.0.0");

    // Machine number and port: digits only; numbers out of range are refused with the dialog open.
    dialog.Edit4->setText("192.168.1.20");
    dialog.Edit3->setFocus();
    QTest::keyClicks(dialog.Edit3, "x9");
    // The x is dropped and the 9 goes behind the 7 that came from the row.
    EXPECT_EQ(dialog.Edit3->text(), "79");
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold.
    dialog.Edit3->setText("4294967296");
    dialog.B_Set->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + "The machine number must be a number from 0 to 4294967295.");
    // Each wrong value is put right before the next is tried, so that the message seen belongs to
    // the field under test.
    dialog.Edit3->setText("7");
    dialog.Edit8->setText("65536");
    dialog.B_Set->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + "The port must be a number from 0 to 65535.");
    dialog.Edit8->setText("5010");
    // Three numbers instead of four; the message quotes the text as it was typed.
    dialog.Edit6->setText("10.0.0");
    dialog.B_Set->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|'10.0.0' is not an IPv4 address of four numbers from 0 to 255.");
    dialog.Edit6->setText("10.0.0.1");
    // Started just before the one click that passes all the checks, since only now is a frame
    // awaited.
    segment.Start();
    dialog.B_Set->click();
    EXPECT_FALSE(dialog.isVisible());
    const auto frames = segment.Received(1, 2000);
    ASSERT_EQ(frames.size(), 1u);
    // The row has no DNS server, so the short form is sent.
    EXPECT_EQ(frames[0].raw.size(), 67u);
    // Byte 32 of the frame carries the mode, here the client mode the dialog was opened with.
    EXPECT_EQ(frames[0].raw[32], UdpModeClient);
}

TEST_F(SearchWindowsTest, Screenshot)
{
    segment.Add(sim::SearchedTerminal(0xA1, {sim::SearchAnswerBody("J8QEX", "SN-0001", sim::SegmentMac(1), true, 10)}, 1));
    segment.Add(sim::SearchedTerminal(0xB2, {sim::SearchAnswerBody("MIRU2YX", "SN-0002", sim::SegmentMac(2), false, 11)}, 2));
    segment.Start();
    panel->btn18->click();
    ASSERT_TRUE(WaitUntil([&] { return panel->ListView->topLevelItemCount() == 2; }));
    Select(0);
    const EnglishLanguage english;
    // The panel was built in SetUp, before the language changed, so its captions have to be set
    // anew.
    panel->retranslate();
    EXPECT_EQ(panel->btn18->text(), "Search");
    panel->show();
    // Lets the event loop lay out and paint the panel before it is grabbed.
    QTest::qWait(100);
    EXPECT_TRUE(SaveArtefact(panel->grab().toImage(), "udp-search-panel"));
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(file));
        QStringList missing = MissingCaptionKeys(panel.get(), language, "FrmMain");
        missing.removeAll("pnl5"); // a panel of the main window, without a caption of its own
        EXPECT_EQ(missing, QStringList()) << file;
        // The column titles have keys of their own, numbered from 0, and are checked separately.
        // The count comes from the list, so a new column without a caption in either file fails
        // here.
        for (int c = 0; c < panel->ListView->columnCount(); ++c)
            EXPECT_TRUE(language.hasKey("FrmMain", QStringLiteral("ListViewColumn%1.Caption").arg(c))) << file;
    }

    // rows()[0] exists because the test has already insisted on two lines.
    TFrmUDPSet dialog(op, panel->Search(), UdpSetupFieldsFor(panel->Search().rows()[0], true), panel->Search().rows()[0].mac);
    CheckCaptionsAndShoot(&dialog, "FrmUDPSet");
}
