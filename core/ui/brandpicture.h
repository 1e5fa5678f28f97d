#pragma once
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's built-in picture where a delivered one is missing (login banner, splash): a diagonal
// gradient with the product name and an optional line below it.
QPixmap BrandPicture(const QSize &size, const QColor &from, const QColor &to, int titlePointSize, const QString &subtitle = {});
