/*
 * Lets the operator choose which columns of a statistics grid are visible. FormShow builds one
 * tickable entry per model column from the grid's present state, and Save writes the ticks back to
 * the grid and calls the callback that stores them. Both find the grid through ChosenGrid, and
 * both rely on entry number and column number being the same. Nothing in the grid changes before
 * Save.
 */
#include "core/ui/TFrmSelColumns.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

// The page control and the grids are kept as plain pointers and not owned, so they must outlive
// the dialog.
TFrmSelColumns::TFrmSelColumns(QTabWidget *pageControl, const std::array<QTableView *, 4> &grids,
                               std::function<void()> saveGridViews, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSelColumns"), QStringLiteral("选择数据列"), QSize(571, 392), true, parent),
      m_pageControl(pageControl), m_grids(grids), m_saveGridViews(std::move(saveGridViews))
{
    SetCentredOnScreen(true);
    Label1 = AddLabel(QStringLiteral("Label1"), QStringLiteral("选择要显示的数据列："), QPoint(12, 47));
    C_selall = new QCheckBox(QStringLiteral("全选"), this);
    C_selall->setObjectName(QStringLiteral("C_selall"));
    C_selall->setGeometry(512, 45, 50, 17);

    CB_List = new QListWidget(this);
    CB_List->setObjectName(QStringLiteral("CB_List"));
    CB_List->setProperty("checkList", true);
    CB_List->setGeometry(11, 65, 549, 279);
    // Three columns: entries flow top to bottom and wrap into the next column.
    CB_List->setFlow(QListView::TopToBottom);
    CB_List->setWrapping(true);
    CB_List->setResizeMode(QListView::Adjust);
    // Each cell is (549 - 6) / 3 = 181 pixels wide, so three take 543 of the list's 549.
    CB_List->setGridSize(QSize((549 - 6) / 3, 20));

    S_OK = AddButton(QStringLiteral("S_OK"), QStringLiteral("保存(&O)"), QRect(356, 352, 80, 30));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QStringLiteral("关闭(&C)"), QRect(452, 352, 80, 30));

    // Changes only the ticks in the list; closing without saving leaves the grid as it was.
    connect(C_selall, &QCheckBox::clicked, this, [this](bool all) {
        for (int i = 0; i < CB_List->count(); ++i)
            CB_List->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    });
    connect(S_OK, &QPushButton::clicked, this, &TFrmSelColumns::Save);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps the index inside the array of four: page 2 gives 2, while 4, or the -1 of a tab widget
// without pages, gives 0.
int TFrmSelColumns::GridOfPage(int page)
{
    return page >= 0 && page <= 3 ? page : 0;
}

// Without a page control the first grid is used. The result can be null, which both callers test.
QTableView *TFrmSelColumns::ChosenGrid() const
{
    return m_grids[static_cast<size_t>(GridOfPage(m_pageControl ? m_pageControl->currentIndex() : 0))];
}

void TFrmSelColumns::FormShow()
{
    TCaptionDialog::FormShow();
    // Built afresh at each showing, because the active page may be another one by then.
    CB_List->clear();
    QTableView *grid = ChosenGrid();
    if (!grid || !grid->model())
        return;
    const QAbstractItemModel *model = grid->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        auto *entry = new QListWidgetItem(model->headerData(column, Qt::Horizontal).toString(), CB_List);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        entry->setCheckState(grid->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
    }
}

void TFrmSelColumns::Save()
{
    QTableView *grid = ChosenGrid();
    if (grid && grid->model()) {
        // The model may have changed its column count since the list was filled: with 12 entries
        // and 10 columns only the first 10 are applied.
        const int columns = qMin(CB_List->count(), grid->model()->columnCount());
        for (int column = 0; column < columns; ++column)
            grid->setColumnHidden(column, CB_List->item(column)->checkState() != Qt::Checked);
    }
    // Called after the columns are set, so that it sees the new visibility. Calling an empty
    // std::function would throw, hence the test.
    if (m_saveGridViews)
        m_saveGridViews();
    accept();
}
