#pragma once
// A grid's cells as the operator reads them: one text per row, "|" between the columns.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QStringList>

inline QStringList Shown(const QAbstractItemModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The cells in view whose text is longer than their column shows (cut with "…"), as "row,column".
inline QStringList CellsCutShort(const QAbstractItemView &view)
{
    QStringList cut;
    const QAbstractItemModel *model = view.model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex cell = model->index(r, c);
            const QRect shown = view.visualRect(cell);
            if (shown.isValid() && view.viewport()->rect().intersects(shown) && !cell.data().toString().isEmpty()
                && shown.width() < view.sizeHintForIndex(cell).width())
                cut << QStringLiteral("%1,%2").arg(r).arg(c);
        }
    return cut;
}
