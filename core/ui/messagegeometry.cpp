/*
 * Lays out the picture and text of message boxes and computes how far a box must grow for its
 * text. AddMessageControls creates both labels, FitMessageLabel gives the text label its real
 * size, and that size is what GrownMessageBoxSize expects.
 */
#include "core/ui/messagegeometry.h"
#include "core/ui/standardicons.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"

#include <QFile>
#include <QHash>
#include <QLabel>

QSize GrownMessageBoxSize(const QSize &box, const QSize &label)
{
    QSize grown = box;
    // Width jumps once the limit is passed: a 210 pixel label adds nothing, 211 adds 21, 260 adds
    // 70. Height grows evenly: 47 adds 1.
    if (label.width() > MessageLabelFitWidth)
        grown.rwidth() += label.width() - (MessageLabelFitWidth - 20);
    if (label.height() > MessageLabelFitHeight)
        grown.rheight() += label.height() - MessageLabelFitHeight;
    return grown;
}

void FitMessageLabel(QLabel *label)
{
    QString text = label->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Plain text keeps a message containing < or & from being read as markup. adjustSize comes
    // last because it measures the final text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
}

QPixmap AlertPicture(int picture)
{
    const QString path = FindPathIgnoringCase(AppDir(), QStringLiteral("Images/Alert_%1.png").arg(picture));
    return QFile::exists(path) ? QPixmap(path) : QPixmap();
}

TMessageControls AddMessageControls(QWidget *box, QStyle::StandardPixmap builtInPicture, int messageLeft)
{
    auto *picture = new QLabel(box);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(15, 40, 32, 32);
    // A picture of another size is scaled into the 32 x 32 square.
    picture->setScaledContents(true);
    // The theme's picture of the same meaning; the delivered Images/Alert_<n>.png replace it where the
    // box shows them.
    static const QHash<QStyle::StandardPixmap, QString> names = {
        {QStyle::SP_MessageBoxInformation, QStringLiteral("dialog-information")},
        {QStyle::SP_MessageBoxWarning, QStringLiteral("dialog-warning")},
        {QStyle::SP_MessageBoxCritical, QStringLiteral("dialog-error")},
        {QStyle::SP_MessageBoxQuestion, QStringLiteral("dialog-question")}};
    const QIcon icon = StandardIcon(names.value(builtInPicture));
    // The style's own icon steps in when the named one is null.
    picture->setPixmap((icon.isNull() ? box->style()->standardIcon(builtInPicture) : icon).pixmap(32, 32));

    auto *message = new QLabel(box);
    message->setObjectName(QStringLiteral("Label1"));
    message->setProperty("tag", 1);
    message->move(messageLeft, 46);
    return {picture, message};
}
