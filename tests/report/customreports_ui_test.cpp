// The custom reports dialog and the report designer driven as an operator would, on both kinds of
// database; the designer's picture on a real X server, kept in tests/artefacts/.
#include "../database/dbtest.h"
#include "../support/artefacts.h"
#include "../support/captionkeys.h"
#include "../support/scriptedoperator.h"
#include "../support/test_application.h"

#include "attendance/report/reportopening.h"
#include "attendance/ui/TFrmCustomReports.h"
#include "attendance/ui/TFrmReportDesigner.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "attendance/ui/reportmenu.h"
#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/ui/gridview.h"
#include "platform/appdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Fixture for the custom report windows. A test starts on a fresh database with a signed-in
// operator and three attendance rows in MemStat, so the dialog, the designer and the preview can
// all be fed from known totals without calculating any attendance first.
class CustomReportsWindow : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication(); // windows need it, before the database tests make a console application
        DbTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        LoginUser = TLoginUser();
        LoginUser.Name = QStringLiteral("ADMIN");
        // The rights word is a bit mask: bit 0 and the bit numbered ReportRightsItem are both set.
        LoginUser.Power[ReportRightsWord] = 1 | (1 << ReportRightsItem);
        // The field order here is the order of the values loaded below, which carry no names. The
        // last field is numeric, so the template can sum it.
        DM->MemStat.defineFields(QStringLiteral("Udept w50; Uname w50; Ucode s20; worktime f"));
        DM->MemStat.createDataSet();
        std::vector<DataRow> rows;
        // The three employee codes differ, so a group on Ucode holds one row and its sum equals
        // that row's own worktime, for example 12.25 for code 003.
        const QVariantList values[] = {
            {"Office", "Ann", "001", 150.5}, {"Office", "Bob", "002", 160.0}, {"Works", "Cem", "003", 12.25}};
        for (const QVariantList &v : values)
            rows.push_back(DataRow(v.begin(), v.end()));
        DM->MemStat.loadRows(std::move(rows));
    }

    void TearDown() override
    {
        // LoginUser is shared by the whole process, so it is emptied here or the next test would
        // inherit ADMIN and its rights.
        LoginUser = TLoginUser();
        DbTest::TearDown();
    }

    // Sends a press, a move and a release to the page view, as a drag with the left button.
    static void Drag(QWidget *view, QPointF from, QPointF to)
    {
        // A mouse event names the button that caused it and then the buttons held down. The press
        // has the left button in both places, the move has no cause but the left button held, and
        // the release has nothing held any more. sendEvent delivers at once, so the model can be
        // read as soon as Drag returns and the events may live on the stack.
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }
};

// Follows one report through its whole life: added, designed with the mouse, stored, previewed,
// opened again and cancelled, then deleted. Later steps rely on the row and template left by
// earlier ones, so their order matters.
TEST_P(CustomReportsWindow, AddDesignWithTheMouseAndSave)
{
    ScriptedOperator op;
    TFrmCustomReports dialog(*DM, op, QDate(2024, 3, 1), QDate(2024, 3, 31));
    dialog.E_name->setText(QStringLiteral("Hours"));
    // Index 3 is the MemStat source, as the third column confirms below; the screenshot test
    // passes the same number to the report store.
    dialog.CB_datasc->setCurrentIndex(3);
    dialog.B_add->click();
    dialog.E_name->setText(QStringLiteral("../Hours"));
    dialog.B_add->click();
    ASSERT_EQ(dialog.Model().rowCount(), 1);
    ASSERT_EQ(op.informed.size(), 1); // the refused name says why
    EXPECT_TRUE(op.informed[0].contains(QStringLiteral("../Hours")));
    EXPECT_FALSE(dialog.B_design->isEnabled());

    // The design button follows the selection in the grid. Selecting the row also puts its name
    // back into the edit box, replacing the refused text that was still there.
    dialog.Model().selectKeys({dialog.Model().keyOf(0)});
    ASSERT_TRUE(dialog.B_design->isEnabled());
    EXPECT_EQ(dialog.E_name->text(), QStringLiteral("Hours"));
    EXPECT_EQ(dialog.Model().data(dialog.Model().index(0, 2)).toString(), QStringLiteral("MemStat"));

    // A value no drag can leave behind, so the check for 30 fails if the designer callback never
    // runs.
    double movedTo = -1;
    // Stands in for running the designer as a modal window. The dialog stores the template when
    // this returns true and leaves the row alone when it returns false. Inside it the checks are
    // EXPECT, because ASSERT returns without a value and would not compile in a function that
    // returns bool.
    dialog.RunDesigner = [&](TFrmReportDesigner &designer) {
        designer.resize(1200, 760);
        designer.show();
        // The group over departments, a sum in its footer, dragged to the right with the mouse.
        designer.Tree()->setCurrentItem(nullptr);
        auto *field = designer.findChild<QComboBox *>(QStringLiteral("CB_Field"));
        EXPECT_TRUE(field->findText(QStringLiteral("worktime")) >= 0) << "the data source's fields are offered";
        field->setCurrentText(QStringLiteral("Ucode"));
        designer.AddGroup();
        // A group's bands are addressed by kind and group index; the group just added is the last
        // one, hence size minus one.
        const TBandRef footer{BandKind::GroupFooter, int(designer.Model().Template().Groups.size()) - 1};
        designer.SelectBand(footer);
        designer.AddTextObject();
        const auto object = designer.SelectedObject();
        // The selection may be empty, and it is dereferenced below, so a failed check has to leave
        // the callback here.
        EXPECT_TRUE(object);
        if (!object)
            return false;
        EXPECT_TRUE(designer.EditProperty(QStringLiteral("text"), QStringLiteral("[SUM(worktime)]")));
        EXPECT_FALSE(designer.EditProperty(QStringLiteral("font.size"), QStringLiteral("-3")));
        // The count includes the message for the refused report name, so this is the second one.
        EXPECT_EQ(op.informed.size(), 2) << "a refused value says why";
        const QRectF area = designer.PageView()->ObjectArea(*object);
        // Mouse distances are in pixels and the model is in millimetres, so 30 mm is multiplied by
        // PxPerMm. The new object starts at x = 0 and must therefore end at x = 30.
        Drag(designer.PageView(), area.center(), area.center() + QPointF(30 * TDesignPageView::PxPerMm, 0));
        movedTo = designer.Model().Object(*object)->X;
        // Its lower right corner dragged: wider by as much, as high as before.
        const double width = designer.Model().Object(*object)->Width, height = designer.Model().Object(*object)->Height;
        // The area is read again because the first rectangle still describes the place before the
        // move.
        const QRectF moved = designer.PageView()->ObjectArea(*object);
        // The grip is one pixel inside the corner, so that the press falls on the object and not
        // beside it. The drag is purely horizontal: the width grows by 15 mm while the height and
        // x must stay.
        Drag(designer.PageView(), moved.bottomRight() - QPointF(1, 1),
             moved.bottomRight() - QPointF(1, 1) + QPointF(15 * TDesignPageView::PxPerMm, 0));
        EXPECT_DOUBLE_EQ(designer.Model().Object(*object)->Width, width + 15);
        EXPECT_DOUBLE_EQ(designer.Model().Object(*object)->Height, height);
        EXPECT_DOUBLE_EQ(designer.Model().Object(*object)->X, movedTo);
        // Its property row shows where it went.
        for (int row = 0; row < designer.Properties()->rowCount(); ++row)
            if (designer.Properties()->item(row, 0)->text() == QLatin1String("x")) {
                EXPECT_EQ(designer.Properties()->item(row, 1)->text().toDouble(), movedTo);
            }
        designer.Tabs()->setCurrentIndex(1); // the preview from the current data
        return designer.Save();
    };
    dialog.B_designClick();
    EXPECT_DOUBLE_EQ(movedTo, 30);

    TCustomReportRow row;
    // The grid key of a row is the report's number in the store, so the stored record can be read
    // back directly instead of trusting the grid.
    ASSERT_TRUE(dialog.Reports().Row(dialog.Model().keyOf(0).toInt(), row, nullptr));
    ASSERT_FALSE(row.Style.isEmpty());
    EXPECT_TRUE(row.Style.contains("SUM(worktime)"));
    // The second column carries the square once a template is stored for the report.
    EXPECT_EQ(dialog.Model().data(dialog.Model().index(0, 1)).toString(), QString::fromUtf8("■"));

    // Preview: the stored template over the totals, in the preview window.
    QStringList shown;
    // The preview is modal, so the click below does not return while it is open. The timer fires
    // inside the preview's own event loop, collects the texts and closes the window, which lets
    // the click return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<TFrmReportPreview *>(QApplication::activeModalWidget())) {
            // Stopped before anything else, so a later tick cannot collect the same texts twice.
            poll.stop();
            for (const TPreparedPage &page : preview->Report().Pages)
                for (const TLayoutItem &item : page.Items)
                    shown << item.Text;
            preview->reject();
        }
    });
    poll.start(20);
    dialog.B_preview->click();
    // One group per employee code, its sum in the footer.
    EXPECT_TRUE(shown.contains(QStringLiteral("150.5"))) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("12.25")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Cem")));

    // Cancelling the designer leaves the stored template as it was.
    dialog.RunDesigner = [](TFrmReportDesigner &designer) {
        // Both edits really change the designer's model, so an unchanged template afterwards shows
        // that the dialog ignored them because of the false result.
        designer.DeleteSelected();
        designer.Model().RemoveGroup(0);
        return false;
    };
    dialog.B_designClick();
    TCustomReportRow after;
    ASSERT_TRUE(dialog.Reports().Row(row.Id, after, nullptr));
    EXPECT_EQ(after.Style, row.Style);

    // Delete asks first.
    op.answers.push_back(SureAnswer{false, false, false});
    dialog.B_del->click();
    EXPECT_EQ(dialog.Model().rowCount(), 1);
    // Selected again so that the second deletion does not depend on the selection surviving the
    // refused one.
    dialog.Model().selectKeys({dialog.Model().keyOf(0)});
    dialog.B_del->click();
    EXPECT_EQ(dialog.Model().rowCount(), 0);
    EXPECT_EQ(op.asked.size(), 2);
}

TEST_P(CustomReportsWindow, CaptionsInBothLanguages)
{
    ScriptedOperator op;
    TFrmCustomReports dialog(*DM, op, QDate(2024, 3, 1), QDate(2024, 3, 31));
    CheckCaptionsAndShoot(&dialog, QStringLiteral("FrmCustomReports"));
    // The captions need neither data fields nor a preview function, so both are left empty.
    TFrmReportDesigner designer(CustomStartTemplate(), {}, {}, op);
    CheckCaptionsAndShoot(&designer, QStringLiteral("FrmReportDesigner"));
}

// Checks which callback a menu command reaches, and with which dates. The callbacks are replaced
// by ones that write a line to a list, so one comparison at the end covers both the calls and
// their order.
TEST_P(CustomReportsWindow, ReportMenuDesignsOneReportInDesignModeAndOpensTheCustomReports)
{
    ScriptedOperator op;
    QWidget host;
    // This action belongs to the surrounding window, not to the menu. Triggering it further down
    // must still reach ShowReport, which proves that the menu listens to a command handed in from
    // outside.
    QAction monthly(&host);
    monthly.setObjectName(QStringLiteral("R_DayReport"));
    TReportMenu menu(
        *DM, op,
        [] {
            return std::pair{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        },
        {&monthly, nullptr, nullptr}, &host);
    QStringList calls;
    menu.ShowReport = [&](BuiltinReport r, const QDate &from, const QDate &to) {
        calls << QStringLiteral("show %1 %2 %3").arg(BuiltinReportName(r), from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    };
    menu.DesignReport = [&](BuiltinReport r) { calls << QStringLiteral("design ") + BuiltinReportName(r); };
    menu.ShowCustom = [&](const QDate &from, const QDate &) { calls << QStringLiteral("custom ") + from.toString(Qt::ISODate); };

    EXPECT_EQ(menu.Command(BuiltinReport::DayReport), &monthly) << "the tab's own command, which it enables by the period";
    // Design mode lasts for one report command: the first StatReport trigger designs Report5 and
    // switches the mode off, so the second one shows the same report.
    menu.dxbrbtn3->trigger();
    EXPECT_TRUE(menu.DesignMode());
    // The menu is hidden before the command is triggered, so the mode has to survive the menu
    // closing.
    menu.hide();
    menu.Command(BuiltinReport::StatReport)->trigger();
    EXPECT_FALSE(menu.DesignMode());
    menu.Command(BuiltinReport::StatReport)->trigger();
    monthly.trigger();
    menu.R_Customreports->trigger();
    EXPECT_EQ(calls, QStringList({"design Report5", "show Report5 2024-03-01 2024-03-31", "show Report3 2024-03-01 2024-03-31",
                                  "custom 2024-03-01"}));
    EXPECT_EQ(menu.R_Customreports->text(), QStringLiteral("Custom Reports"));
}

// Run on a real X server by CTest (xvfb-run): the designer with a selected object, kept as a picture.
TEST_P(CustomReportsWindow, DesignerScreenshot)
{
    ScriptedOperator op;
    TCustomReports reports(*DM, AppDir());
    TReportTemplate start = CustomStartTemplate();
    // The preview function keeps a reference to the report store, which is therefore declared
    // before the designer and outlives it.
    TFrmReportDesigner designer(
        start, reports.Fields(3),
        [&](const TReportTemplate &t, TPreparedReport &out, QString *error) {
            return reports.LayOut(t, 3, QDate(2024, 3, 1), QDate(2024, 3, 31), out, error);
        },
        op);
    designer.resize(1400, 820);
    designer.show();
    // A window that is not yet on screen may not have its final size and layout, so the picture
    // waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer, 5000));
    // Group index -1 stands for a band that belongs to no group; the 0 picks the first object in
    // the data band.
    designer.SelectObject({{BandKind::Data, -1}, 0});
    QTest::qWait(100);
    const QImage picture = designer.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(SaveArtefact(picture, QStringLiteral("report-designer")));
    // The page is white where no band is drawn, and the selected object carries its handle.
    const QRectF area = designer.PageView()->ObjectArea({{BandKind::Data, -1}, 0});
    // The point two pixels inside the object's corner is moved from page view to window
    // coordinates and then scaled, because the picture counts device pixels. With a ratio of 2,
    // window point (300, 200) is read at pixel (600, 400).
    const QPoint handle =
        designer.PageView()->mapTo(&designer, (area.bottomRight() - QPointF(2, 2)).toPoint()) * picture.devicePixelRatio();
    EXPECT_EQ(picture.pixelColor(handle).name(), "#1f4e8c");
    designer.Tabs()->setCurrentIndex(1);
    QTest::qWait(100);
    ASSERT_TRUE(SaveArtefact(designer.grab().toImage(), QStringLiteral("report-designer-preview")));
}

STLX_BOTH_KINDS(CustomReportsWindow);

} // namespace
