#pragma once
#include "core/ui/TCaptionDialog.h"

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

// The column chooser of the statistics grids: lists the columns of the grid on the statistics tab's
// active page and shows or hides them.
class TFrmSelColumns : public TCaptionDialog
{
    Q_OBJECT
public:
    // grids: the records, shift, leave and statistics-results analysis grids, for pages 0 to 3 of
    // pageControl; saveGridViews stores the visibility of all four grids.
    TFrmSelColumns(QTabWidget *pageControl, const std::array<QTableView *, 4> &grids, std::function<void()> saveGridViews,
                   QWidget *parent = nullptr);

    // The grid of a page of the statistics page control: pages 0 to 3 their own, any other the first.
    static int GridOfPage(int page);

    QLabel *Label1 = nullptr;
    QCheckBox *C_selall = nullptr;
    QListWidget *CB_List = nullptr;
    QPushButton *S_OK = nullptr;
    QPushButton *S_Exit = nullptr;

protected:
    void FormShow() override;

private:
    QTableView *ChosenGrid() const;
    void Save();

    QTabWidget *m_pageControl;
    std::array<QTableView *, 4> m_grids;
    std::function<void()> m_saveGridViews;
};
