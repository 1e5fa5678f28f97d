#include "core/ui/gridview.h"

#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/ui/TFrmSelColumns.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <utility>

namespace {
// The application's style with silver grid lines; one for all grids, ended with the application.
class TGridLineStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returned) const override
    {
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(qRgb(0xc0, 0xc0, 0xc0));
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QStyle *GridLineStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new TGridLineStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

} // namespace

// Paints a cell's own colour behind black text, and tells the grid of a text its column cuts short.
class TGridDelegate : public QStyledItemDelegate
{
public:
    explicit TGridDelegate(TGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // What QStyledItemDelegate::paint does, with the cell read once for both the picture and the
    // width its text needs: a grid formats only what it shows, once.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        if (!cell.text.isEmpty()) {
            const int needed = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), option.widget).width();
            if (needed > cell.rect.width())
                m_grid->cellCutShort(index.column(), needed - cell.rect.width());
        }
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(TGridModel::ColourRole);
        if (!colour.isValid())
            return;
        const int bgr = colour.toInt();
        option->backgroundBrush = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        option->palette.setColor(QPalette::Text, Qt::black);
    }

private:
    TGridView *m_grid;
};

namespace {
const int RowHeight = 20;
} // namespace

TGridView::TGridView(QWidget *parent) : QTableView(parent), m_headerMenu(new QMenu(this))
{
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setItemDelegate(new TGridDelegate(this));
    // Silver grid lines from a style of their own: a style sheet would restyle the view and each of
    // its parts, and the program makes some fifty grids at every start.
    setStyle(GridLineStyle());
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false); // until the model has a column that sorts
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setMinimumSectionSize(RowHeight);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setHighlightSections(false);
    // The row indicator answers for the visible rows only, however many rows there are.
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    QAction *choose = m_headerMenu->addAction(QString());
    QAction *all = m_headerMenu->addAction(QString());
    connect(m_headerMenu, &QMenu::aboutToShow, this, [choose, all] {
        choose->setText(TranslateText(QStringLiteral("Resource"), QStringLiteral("SelectColumns"), QStringLiteral("数据列")));
        all->setText(
            TranslateText(QStringLiteral("Resource"), QStringLiteral("ShowAllColumns"), QStringLiteral("显示全部数据列")));
    });
    connect(choose, &QAction::triggered, this, &TGridView::showColumnChooser);
    connect(all, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->showAllColumns();
    });
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &at) { m_headerMenu->popup(horizontalHeader()->mapToGlobal(at)); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TGridView::sectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TGridView::sortOnColumn);
}

void TGridView::setGridModel(TGridModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_sizedByOperator.clear();
    m_shortfall.clear();
    setModel(model);
    if (!model)
        return;
    setSelectionModel(model->selectionModel());
    connect(model, &TGridModel::columnsChanged, this, &TGridView::applyColumns);
    connect(model, &QAbstractItemModel::modelReset, this, &TGridView::applyColumns);
    connect(model, &QAbstractItemModel::columnsInserted, this, &TGridView::applyColumns);
    applyColumns();
}

void TGridView::applyColumns()
{
    if (!m_model || m_applying)
        return;
    m_applying = true;
    bool sorts = false;
    QHeaderView *header = horizontalHeader();
    const int sorted = m_model->sortColumn();
    // A column is never narrower than its caption (see FitSectionsToCaptions), and the sorted one has
    // room for the arrow beside it. The header counts the arrow into every section's size while it
    // shows one, so the captions are measured without it: a sort changes no other column's width.
    header->setSortIndicatorShown(false);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const TGridColumn &column = m_model->column(c);
        setColumnHidden(c, !column.visible);
        int width = std::max(column.width, header->sectionSizeHint(c));
        if (c == sorted) {
            header->setSortIndicatorShown(true);
            width = std::max(column.width, header->sectionSizeHint(c));
            header->setSortIndicatorShown(false);
        }
        if (column.visible && columnWidth(c) != width)
            setColumnWidth(c, width);
        sorts = sorts || m_model->canSort(c);
    }
    header->setSectionsClickable(sorts);
    header->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        header->setSortIndicator(sorted, m_model->sortOrder());
    m_applying = false;
}

// The header has already turned its indicator to the clicked section; it is set again from the order
// the model holds, which a column that does not sort leaves as it was.
void TGridView::sortOnColumn(int column)
{
    if (!m_model)
        return;
    if (m_model->canSort(column)) {
        const bool again = m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder;
        m_model->sort(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    horizontalHeader()->setSortIndicatorShown(m_model->sortColumn() >= 0);
    if (m_model->sortColumn() >= 0)
        horizontalHeader()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
}

// Hiding a column shrinks its section to nothing first; showing it gives the section its width back.
// Whoever hides or shows a column (the column chooser, the operator), the model learns of it here.
void TGridView::sectionResized(int column, int oldSize, int newSize)
{
    if (m_applying || !m_model || column >= m_model->columnCount())
        return;
    // A width the operator gives a column stays his, however long its texts.
    if (!m_fitting && oldSize > 0 && newSize > 0)
        m_sizedByOperator.insert(column);
    m_applying = true;
    if (newSize == 0) {
        m_model->setColumnVisible(column, false);
    } else {
        m_model->setColumnVisible(column, true);
        m_model->setColumnWidth(column, newSize);
    }
    m_applying = false;
}

void TGridView::cellCutShort(int column, int shortfall)
{
    if (m_sizedByOperator.contains(column))
        return;
    int &wanted = m_shortfall[column];
    wanted = std::max(wanted, shortfall);
    // Once the cells of this paint are all seen: a column widens once, to its longest text in view.
    if (!m_fitQueued) {
        m_fitQueued = true;
        QMetaObject::invokeMethod(this, &TGridView::fitColumnsToCells, Qt::QueuedConnection);
    }
}

void TGridView::fitColumnsToCells()
{
    m_fitQueued = false;
    const QHash<int, int> shortfalls = std::exchange(m_shortfall, {});
    if (!m_model)
        return;
    m_fitting = true;
    // No wider than the grid shows, so that a long remark leaves the other columns in view.
    for (auto it = shortfalls.cbegin(); it != shortfalls.cend(); ++it) {
        const int column = it.key();
        if (column >= m_model->columnCount() || isColumnHidden(column))
            continue;
        const int width = std::min(columnWidth(column) + it.value(), std::max(columnWidth(column), viewport()->width()));
        if (width > columnWidth(column))
            setColumnWidth(column, width);
    }
    m_fitting = false;
}

void TGridView::showColumnChooser()
{
    if (!m_model)
        return;
    TFrmSelColumns chooser(
        nullptr, {this, this, this, this}, [this] { m_model->saveLayout(); }, this);
    chooser.exec();
}

void FitSectionsToCaptions(QHeaderView *header)
{
    for (int section = 0; section < header->count(); ++section)
        if (!header->isSectionHidden(section))
            header->resizeSection(section, std::max(header->sectionSize(section), header->sectionSizeHint(section)));
}
