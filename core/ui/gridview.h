#pragma once
#include <QHash>
#include <QSet>
#include <QTableView>

class QHeaderView;
class QMenu;
class TGridModel;

// The grid every page shows a TGridModel in: read-only rows selected whole, several at once; columns
// not moved; a click on the header of a sortable column orders the rows on it, a second click turns the
// order round (the header is not clickable when no column sorts); the row indicator; silver grid lines; fixed row heights, so
// that the view asks only for the rows it shows. The column widths and visible columns follow the model
// both ways. A column widens to the longest text it shows rather than cut it short, until the operator
// sizes it himself. The header's menu opens the column chooser and shows every column.
//
//   auto *grid = new TGridView(page);
//   grid->setObjectName("cxGridDBTableView1");   // TranslateForm translates its column captions
//   grid->setGridModel(&model);
class TGridView : public QTableView
{
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);

    void setGridModel(TGridModel *model);
    TGridModel *gridModel() const { return m_model; }

    // The column chooser on this grid, modal; what it saves is kept in Att.ini under the grid's layout key.
    void showColumnChooser();
    // The header's menu: "数据列" (the column chooser) and "显示全部数据列".
    QMenu *headerMenu() const { return m_headerMenu; }

private:
    friend class TGridDelegate;
    void applyColumns();
    void sectionResized(int column, int oldSize, int newSize);
    void sortOnColumn(int column);
    // A painted cell's text needs shortfall pixels more than its column has.
    void cellCutShort(int column, int shortfall);
    void fitColumnsToCells();

    TGridModel *m_model = nullptr;
    QMenu *m_headerMenu;
    bool m_applying = false;
    bool m_fitting = false;
    bool m_fitQueued = false;
    QHash<int, int> m_shortfall; // by column, the most its texts in view lack
    QSet<int> m_sizedByOperator; // columns the operator sized: they keep his width
};

// Widens each column of a header that is narrower than its caption needs (the widths were laid out for
// the Chinese captions; another language's are often longer). Grids that are not TGridViews call it
// after they set their captions.
void FitSectionsToCaptions(QHeaderView *header);
