/*
 * Builds the start-up window, a fixed 480 by 280 picture with a percentage in its lower right
 * corner, and centres it on its screen. ShowProgress changes the text and paints at once; Step
 * goes through it and then handles messages for SplashPumpMs.
 */
#include "app/ui/TFrmSplash.h"

#include "core/messagepump.h"
#include "core/ui/brandpicture.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"

#include <QFile>
#include <QLabel>
#include <QScreen>

TFrmSplash::TFrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    const QSize size(480, 280);
    setFixedSize(size);
    Image1 = new QLabel(this);
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    // Flash.png wins over Start.png; without either the built-in picture stays.
    QPixmap picture = BrandPicture(size, QColor(0x17, 0x3f, 0x74), QColor(0x35, 0x7a, 0xbf), 26,
                                   QStringLiteral("Time & Attendance · Access Control"));
    for (const char *name : {"Images/Flash.png", "Images/Start.png"}) {
        const QString path = FindPathIgnoringCase(AppDir(), QString::fromLatin1(name));
        // The decode test matters as much as the file test: an unreadable picture is passed over
        // and the next name gets its turn.
        if (QFile::exists(path) && QPixmap(path).isNull() == false) {
            picture = QPixmap(path);
            break;
        }
    }
    Image1->setPixmap(picture);
    Label1 = new QLabel(this);
    Label1->setGeometry(size.width() - 70, size.height() - 30, 60, 22);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    if (QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

void TFrmSplash::ShowProgress(int percent)
{
    Label1->setText(QStringLiteral("%1%").arg(percent));
    // Repaints directly instead of queueing an update, so the number is on screen even if the
    // caller then works without handling messages.
    repaint();
    ProcessMessages();
}

void TFrmSplash::Step(int percent)
{
    ShowProgress(percent);
    // A short pump after every step keeps the splash painted while the start-up works.
    DelayWithMessages(SplashPumpMs);
}
