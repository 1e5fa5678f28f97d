/*
 * Checks the column chooser against four real table views and a tab widget with five pages. The
 * current page selects the grid to edit, and the ticks reach that grid, with one call of the save
 * callback, when S_OK is clicked. exec blocks, so the steps inside the dialog are queued with a
 * zero timer beforehand.
 */
#include "core/ui/TFrmSelColumns.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct Grids
{
    // Pages 0 to 3 match the grids by index; page 4 has no grid of its own. Column 2 of grid 0
    // starts hidden, so its tick starts empty.
    Grids()
    {
        for (int g = 0; g < 4; ++g) {
            models[g].setColumnCount(4);
            models[g].setHorizontalHeaderLabels({QString("G%1 Id").arg(g), "Name", "Late", "Early"});
            views[g].setModel(&models[g]);
            pages.addTab(new QWidget, QString::number(g));
        }
        pages.addTab(new QWidget, "Print");
        views[0].setColumnHidden(2, true);
    }
    std::array<QTableView *, 4> list() { return {&views[0], &views[1], &views[2], &views[3]}; }

    // Members are destroyed in reverse order, so the views go before the models they show.
    QStandardItemModel models[4];
    QTableView views[4];
    QTabWidget pages;
};
} // namespace

TEST(ColumnChooser, PrintPageWorksOnTheRecordsGridAndSavesTheTicks)
{
    TestApplication();
    EXPECT_EQ(TFrmSelColumns::GridOfPage(2), 2);
    // A page without a grid, or -1 for no page, falls back to grid 0.
    EXPECT_EQ(TFrmSelColumns::GridOfPage(4), 0);
    EXPECT_EQ(TFrmSelColumns::GridOfPage(-1), 0);

    Grids grids;
    grids.pages.setCurrentIndex(4);
    int saved = 0;
    TFrmSelColumns form(&grids.pages, grids.list(), [&saved] { ++saved; });
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(form.CB_List->count(), 4);
        EXPECT_EQ(form.CB_List->item(0)->text(), "G0 Id");
        EXPECT_EQ(form.CB_List->item(2)->checkState(), Qt::Unchecked);
        form.C_selall->click();
        EXPECT_EQ(form.CB_List->item(2)->checkState(), Qt::Checked);
        form.CB_List->item(3)->setCheckState(Qt::Unchecked);
        form.S_OK->click();
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(grids.views[0].isColumnHidden(2));
    EXPECT_TRUE(grids.views[0].isColumnHidden(3));
    EXPECT_FALSE(grids.views[1].isColumnHidden(3));

    // Closing without saving changes nothing.
    grids.pages.setCurrentIndex(1);
    TFrmSelColumns again(&grids.pages, grids.list(), [&saved] { ++saved; });
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(again.CB_List->item(0)->text(), "G1 Id");
        again.C_selall->setChecked(true);
        // The click turns the ticked box off again, leaving a change for S_Exit to discard.
        again.C_selall->click();
        again.S_Exit->click();
    });
    again.exec();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(grids.views[1].isColumnHidden(0));
}
