/*
 * Shows a picture unscaled in a dialog of exactly its size, centred over the parent's window if
 * there is one.
 */
#include "migration/ui/TFrmhelp.h"

#include <QLabel>

TFrmhelp::TFrmhelp(const QPixmap &picture, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frmhelp"));
    setWindowTitle(QStringLiteral("Frmhelp"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(picture);
    Image1->setGeometry(QRect(QPoint(0, 0), picture.size()));
    setFixedSize(picture.size());
    // Must follow setFixedSize, since rect() gives the dialog's final size.
    if (parent)
        move(parent->window()->frameGeometry().center() - rect().center());
}
