// The temperature-record window on the offscreen platform against the simulator's photo commands
// over the stand-in for the USB tunnel: the list in pages, the download shown as the picture, the
// column texts, and "delete all" keeping the photos of other terminals; with its picture under Xvfb.
#include "artefacts.h"
#include "captionkeys.h"
#include "english_language.h"
#include "event_wait.h"
#include "test_application.h"

#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/settings.h"
#include "core/ui/gridview.h"
#include "management/photos/ui/TFrmphotomang2.h"
#include "scriptedoperator.h"
#include "simulated_usb_terminal.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace stlx;

namespace {

// The simulated terminal's state and each window's logic.deviceid are both set to this number, so
// the two agree on which terminal the records come from.
constexpr std::uint32_t Machine = 0x01020304;
// 2000-04-11 10:20:30 on the terminal's clock.
constexpr std::uint32_t Seconds = 100 * 86400 + 10 * 3600 + 20 * 60 + 30;

// A record whose photo is a real JPEG, so that the window can show it.
sim::StoredPhoto Photo(std::uint64_t id, std::uint8_t type, std::uint16_t tenths, std::uint8_t mask)
{
    sim::StoredPhoto p;
    // The record head is 16 bytes: id in 0 to 7, seconds in 8 to 11, tenths of a degree in 12 and
    // 13, type in 14, mask in 15.
    p.head.resize(16);
    // Highest byte first: for id 2 the shifts 56 down to 8 give seven zero bytes and the last
    // shift, 0, gives 02, which the list shows as 0000000000000002.
    for (int k = 0; k < 8; ++k)
        p.head[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(id >> (56 - 8 * k));
    // Adding the id gives each record its own second: record 1 is at 10:20:31, and record 2 at
    // 10:20:32, which later appears in its file name.
    sim::PutBe(p.head.data() + 8, Seconds + static_cast<std::uint32_t>(id), 4);
    sim::PutBe(p.head.data() + 12, tenths, 2);
    p.head[14] = type;
    p.head[15] = mask;
    // The key is the eight id bytes followed by the type, nine bytes in all, the same form the
    // delete request carries.
    p.key = sim::Bytes(p.head.begin(), p.head.begin() + 8);
    p.key.push_back(type);
    QImage face(240, 320, QImage::Format_RGB32);
    face.fill(QColor(40 + static_cast<int>(id) * 30, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "JPG");
    p.picture.assign(jpeg.begin(), jpeg.end());
    return p;
}

// Makes records with ids from 1 up. Record 1 has type 10, 365 tenths and mask 1; record 2 has type
// 10, FFFF for the temperature and mask 2; record 3 has type 20 and mask 0. Types and masks then
// repeat in threes, while FFFF stays with record 2 alone.
sim::TerminalState Holding(int records)
{
    sim::TerminalState s;
    s.machineId = Machine;
    for (int k = 1; k <= records; ++k)
        s.blocks.photos.push_back(
            Photo(static_cast<std::uint64_t>(k), k % 3 ? 10 : 20, k == 2 ? 0xFFFF : 365, static_cast<std::uint8_t>(k % 3)));
    return s;
}

class PhotoWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters, because the tests append bare file names to this string.
        folder = dir.path() + "/AttPic/";
        // BaseSet outlives a single test, so the unit is put back here and again in TearDown; a
        // test that stops halfway through its Fahrenheit checks then leaves nothing behind.
        BaseSet.IsFahrenheit = false;
    }
    void TearDown() override { BaseSet.IsFahrenheit = false; }

    QString Cell(TFrmphotomang2 &w, int row, int column) { return w.Model().index(row, column).data().toString(); }
    void SelectAll(TFrmphotomang2 &w) { w.cxgrdbtblvwGrid1->selectAll(); }
    // NoUpdate moves the current row without touching the selection, so a test can have several
    // rows selected and one of them current. Setting the index in code emits no clicked signal, so
    // it is emitted by hand.
    void MakeCurrent(TFrmphotomang2 &w, int row)
    {
        const QModelIndex cell = w.Model().index(row, 0);
        w.cxgrdbtblvwGrid1->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        emit w.cxgrdbtblvwGrid1->clicked(cell);
    }

    QTemporaryDir dir;
    QString folder;
    ScriptedOperator op;
};

} // namespace

TEST_F(PhotoWindowsTest, TheListDownloadAndDeleteAllKeepOtherTerminalsPhotos)
{
    // Declared before the window, so it is destroyed after the window that was given it.
    SimulatedUsbTerminal terminal(Holding(120));
    TFrmphotomang2 window(op, terminal, folder);
    window.logic.deviceid = Machine;
    window.show();
    EXPECT_EQ(window.C_type->count(), 3);
    window.btnS_ReadInfo->click();
    ASSERT_EQ(window.Model().rowCount(), 120);
    EXPECT_EQ(window.gPB_1->value(), 120);
    QList<int> asked;
    // The second byte of each 0x2B request is the number of records asked for; 120 records take
    // two full pages of 50 and a rest of 20.
    for (const QByteArray &body : terminal.Bodies(0x2B))
        asked << static_cast<std::uint8_t>(body[1]);
    EXPECT_EQ(asked, (QList<int>{50, 50, 20}));

    // Columns: the record id, the terminal's time, 36.5 or 0 for FFFF, type and mask in words.
    EXPECT_EQ(Cell(window, 0, 0), "0000000000000001");
    EXPECT_EQ(Cell(window, 0, 1), "2000-04-11 10:20:31");
    EXPECT_EQ(Cell(window, 0, 2), "36.5");
    EXPECT_EQ(Cell(window, 1, 2), "0");
    EXPECT_EQ(Cell(window, 0, 3), QString::fromUtf8("正常"));
    // Row 2 is record 3, the first with type 20; rows 0 and 1 have type 10.
    EXPECT_EQ(Cell(window, 2, 3), QString::fromUtf8("异常"));
    EXPECT_EQ(Cell(window, 0, 4), QString::fromUtf8("戴了"));
    // Nothing is read again from the terminal: the cells follow the setting when asked. 36.5
    // becomes 36.5 * 9 / 5 + 32 = 97.7, and the 0 shown for FFFF becomes 32.0.
    BaseSet.IsFahrenheit = true;
    EXPECT_EQ(Cell(window, 0, 2), "97.7");
    EXPECT_EQ(Cell(window, 1, 2), "32.0");
    BaseSet.IsFahrenheit = false;

    // The first three downloaded; the current row's picture is shown.
    window.cxgrdbtblvwGrid1->selectionModel()->select(QItemSelection(window.Model().index(0, 0), window.Model().index(2, 0)),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The three-row selection stays as it is, so three files are fetched while the picture shown
    // is that of row 1.
    MakeCurrent(window, 1);
    window.btnS_ReadFile->click();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    // The name is the id in 16 hex digits, an underscore and the time of day: record 2 at
    // 10:20:32.
    EXPECT_EQ(window.ShownPicture(), folder + "0000000000000002_102032.jpg");
    EXPECT_FALSE(window.img6->pixmap().isNull());
    MakeCurrent(window, 5);
    EXPECT_TRUE(window.ShownPicture().isEmpty()); // not downloaded

    // Photos of another terminal and of the comparison-photo window share the folder.
    for (const char *other : {"00000000000000FF_101010.jpg", "000001E2402A1B3C4D.jpg"}) {
        // FF is id 255, beyond the 120 records held here, and the second name has no underscore or
        // time at all; both must survive the deletion.
        QFile f(folder + other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Only the first click gets this scripted refusal; the second finds the queue used up and goes
    // through.
    op.answers.push_back(SureAnswer{false, false, false});
    window.btnS_Delall->click();
    EXPECT_EQ(window.Model().rowCount(), 120); // cancelled
    window.btnS_Delall->click();
    EXPECT_EQ(op.asked.last(), window.L_Caption->text() + "|" + window.btnS_Delall->text());
    EXPECT_EQ(window.Model().rowCount(), 0);
    EXPECT_TRUE(window.ShownPicture().isEmpty());
    // Deleting all is one request with eight FF bytes and type 0 in the place of a record's key.
    EXPECT_EQ(terminal.Bodies(0x2D).last(), QByteArray::fromHex("FFFFFFFFFFFFFFFF00"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"00000000000000FF_101010.jpg", "000001E2402A1B3C4D.jpg"}));
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(PhotoWindowsTest, DeleteSelectedTakesTheCurrentRowAndARefusalSaysSo)
{
    SimulatedUsbTerminal terminal(Holding(3));
    TFrmphotomang2 window(op, terminal, folder);
    window.logic.deviceid = Machine;
    window.show();
    window.btnS_ReadInfo->click();
    ASSERT_EQ(window.Model().rowCount(), 3);
    // All three rows are selected on purpose: only the current one may go.
    SelectAll(window);
    MakeCurrent(window, 1);
    window.btnS_Delsel->click();
    ASSERT_EQ(window.Model().rowCount(), 2);
    EXPECT_EQ(Cell(window, 1, 0), "0000000000000003");
    // A single request, for id 2 with its type 10, written 0A.
    EXPECT_EQ(terminal.Bodies(0x2D), QList<QByteArray>{QByteArray::fromHex("00000000000000020A")});

    // From here on the terminal refuses the delete command, so the row must stay in the list and
    // the operator must be told.
    terminal.Locked([&] { return terminal.terminal->refuse.insert(0x2D); });
    MakeCurrent(window, 0);
    window.btnS_Delsel->click();
    EXPECT_EQ(op.informed, QStringList(MsgBoxCaption + QString::fromUtf8("|删除失败")));
    EXPECT_EQ(window.Model().rowCount(), 2);
}

TEST_F(PhotoWindowsTest, Screenshot)
{
    SimulatedUsbTerminal terminal(Holding(8));
    // Set up before the window is built, so its captions are English from the start.
    const EnglishLanguage english;
    TFrmphotomang2 window(op, terminal, folder);
    window.logic.deviceid = Machine;
    window.show();
    window.btnS_ReadInfo->click();
    SelectAll(window);
    window.btnS_ReadFile->click();
    MakeCurrent(window, 2);
    ASSERT_FALSE(window.ShownPicture().isEmpty());
    window.hide();
    CheckCaptionsAndShoot(&window, "Frmphotomang2");
}
