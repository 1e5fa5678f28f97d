/*
 * Paints a pixmap in memory from back to front: a corner-to-corner gradient, then the white title,
 * then the subtitle if there is one.
 */
#include "core/ui/brandpicture.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap BrandPicture(const QSize &size, const QColor &from, const QColor &to, int titlePointSize, const QString &subtitle)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Segoe UI"), titlePointSize, QFont::DemiBold));
    // A subtitle lifts the title by 20 pixels; without one it stays in the middle.
    const int lift = subtitle.isEmpty() ? 0 : 20;
    painter.drawText(picture.rect().adjusted(0, -lift, 0, -lift), Qt::AlignCenter, QStringLiteral("Stellanox"));
    if (!subtitle.isEmpty()) {
        painter.setFont(QFont(QStringLiteral("Segoe UI"), 11));
        // Only the top edge moves, so the text centres 25 pixels lower: in a picture 200 high the
        // subtitle centres at 125, the title at 80.
        painter.drawText(picture.rect().adjusted(0, 50, 0, 0), Qt::AlignCenter, subtitle);
    }
    return picture;
}
