#pragma once
// A grid's cells as the operator reads them: one text per row, "|" between the columns.
#include <QAbstractItemModel>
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
