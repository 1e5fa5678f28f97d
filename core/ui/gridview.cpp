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

// Paints a cell's own colour behind black text.
class TGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
};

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
    // A column is never narrower than its caption (see FitSectionsToCaptions).
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const TGridColumn &column = m_model->column(c);
        setColumnHidden(c, !column.visible);
        const int width = std::max(column.width, horizontalHeader()->sectionSizeHint(c));
        if (column.visible && columnWidth(c) != width)
            setColumnWidth(c, width);
        sorts = sorts || m_model->canSort(c);
    }
    horizontalHeader()->setSectionsClickable(sorts);
    horizontalHeader()->setSortIndicatorShown(m_model->sortColumn() >= 0);
    if (m_model->sortColumn() >= 0)
        horizontalHeader()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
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
void TGridView::sectionResized(int column, int, int newSize)
{
    if (m_applying || !m_model || column >= m_model->columnCount())
        return;
    m_applying = true;
    if (newSize == 0) {
        m_model->setColumnVisible(column, false);
    } else {
        m_model->setColumnVisible(column, true);
        m_model->setColumnWidth(column, newSize);
    }
    m_applying = false;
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
