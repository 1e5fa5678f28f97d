#pragma once
// Forms declared rather than assembled line by line: rows of a named label and its control, and boxes
// of controls given as lists. The label's object name is the language file's key for its caption.
// Boxes made without a parent take their widgets in list order when a widget gets the layout, so the
// tab order follows the declaration.
#include "core/ui/namedcontrols.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <initializer_list>

// One row of a form: the label's object name and text (UTF-8), and the control it names, a widget or a
// layout holding several.
struct TFormRow
{
    const char *label;
    const char *text;
    QWidget *widget = nullptr;
    QLayout *layout = nullptr;

    TFormRow(const char *label, const char *text, QWidget *widget) : label(label), text(text), widget(widget) {}
    TFormRow(const char *label, const char *text, QLayout *layout) : label(label), text(text), layout(layout) {}

    QLabel *MakeLabel(QWidget *parent) const
    {
        return NamedLabel(label, text, parent);
    }
};

inline void AddRows(QFormLayout *form, std::initializer_list<TFormRow> rows)
{
    for (const TFormRow &row : rows) {
        if (row.layout)
            form->addRow(row.MakeLabel(form->parentWidget()), row.layout);
        else
            form->addRow(row.MakeLabel(form->parentWidget()), row.widget);
    }
}

// The rows into a grid from row `first`: each label in `column`, its control in the next column.
inline void AddRows(QGridLayout *grid, int first, int column, std::initializer_list<TFormRow> rows)
{
    int row = first;
    for (const TFormRow &r : rows) {
        grid->addWidget(r.MakeLabel(grid->parentWidget()), row, column);
        if (r.layout)
            grid->addLayout(r.layout, row++, column + 1);
        else
            grid->addWidget(r.widget, row++, column + 1);
    }
}

// One entry of a box: a widget or a layout with its stretch and alignment, a stretch, or a fixed space.
struct TBoxItem
{
    QWidget *widget = nullptr;
    QLayout *layout = nullptr;
    int stretch = 0;
    int spacing = -1;
    Qt::Alignment alignment = {};

    TBoxItem(QWidget *widget, int stretch = 0, Qt::Alignment alignment = {})
        : widget(widget), stretch(stretch), alignment(alignment)
    {
    }
    TBoxItem(QLayout *layout, int stretch = 0) : layout(layout), stretch(stretch) {}

    static TBoxItem Stretch(int stretch = 0)
    {
        TBoxItem item(static_cast<QWidget *>(nullptr), stretch);
        item.spacing = -2;
        return item;
    }
    static TBoxItem Space(int size)
    {
        TBoxItem item(static_cast<QWidget *>(nullptr));
        item.spacing = size;
        return item;
    }
};

// The entries into a box, in order.
template <class Box> Box *Fill(Box *box, std::initializer_list<TBoxItem> items)
{
    for (const TBoxItem &item : items) {
        if (item.widget)
            box->addWidget(item.widget, item.stretch, item.alignment);
        else if (item.layout)
            box->addLayout(item.layout, item.stretch);
        else if (item.spacing == -2)
            box->addStretch(item.stretch);
        else
            box->addSpacing(item.spacing);
    }
    return box;
}

inline QHBoxLayout *HBox(std::initializer_list<TBoxItem> items, QWidget *parent = nullptr)
{
    return Fill(new QHBoxLayout(parent), items);
}

inline QVBoxLayout *VBox(std::initializer_list<TBoxItem> items, QWidget *parent = nullptr)
{
    return Fill(new QVBoxLayout(parent), items);
}

// A widget or layout in a grid: its cell and how many rows and columns it spans.
struct TGridCell
{
    TBoxItem item;
    int row, column, rowSpan = 1, columnSpan = 1;
};

inline QGridLayout *Place(QGridLayout *grid, std::initializer_list<TGridCell> cells)
{
    for (const TGridCell &cell : cells) {
        if (cell.item.layout)
            grid->addLayout(cell.item.layout, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
        else
            grid->addWidget(cell.item.widget, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    }
    return grid;
}
