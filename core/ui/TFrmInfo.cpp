/*
 * Shows a modal message box that grows with its text. ShowInfo fills the form before running it,
 * because FormShow measures the message label during the showing. The button's place has two
 * keepers: resizeEvent sets its height and FormShow its horizontal position.
 */
#include "core/ui/TFrmInfo.h"
#include "core/ui/standardicons.h"

#include "core/ui/formtranslation.h"
#include "core/ui/messagegeometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TFrmInfo::TFrmInfo(QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmInfo"), QStringLiteral("Information"), QSize(292, 138), true, parent)
{
    const TMessageControls message = AddMessageControls(this, QStyle::SP_MessageBoxInformation, 70);
    Image1 = message.picture;
    Label1 = message.message;

    Button1 = AddButton(QStringLiteral("Button1"), QStringLiteral("确定"), QRect(109, 100, 80, 25));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmInfo::SetPicture(int picture)
{
    const QPixmap file = AlertPicture(picture);
    if (!file.isNull())
        Image1->setPixmap(file);
    else if (picture == 2) // a failure without the delivered picture: the theme's
        Image1->setPixmap(StandardIcon(QStringLiteral("dialog-error")).pixmap(32, 32));
}

void TFrmInfo::FormShow()
{
    TranslateForm(this);
    FitMessageLabel(Label1);
    const QSize grown = GrownMessageBoxSize(size(), Label1->size());
    resize(grown);
    // A narrower message leaves the button where the constructor put it. In a box 400 wide the
    // 80-pixel button goes to x 160.
    if (Label1->width() > MessageLabelFitWidth)
        Button1->move((width() - Button1->width()) / 2, Button1->y());
    InitCaptionBar(this, L_Caption, I_Caption);
}

bool TFrmInfo::FormKeyDown(QKeyEvent *event)
{
    // Escape accepts as well: the box has one answer, and ShowInfo ignores the result.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return true;
    }
    return false;
}

// At the first height of 138 this gives 100, the y set in the constructor.
void TFrmInfo::resizeEvent(QResizeEvent *event)
{
    // The button stays at the bottom when the message makes the box higher.
    Button1->move(Button1->x(), height() - 38);
    TCaptionDialog::resizeEvent(event);
}

void ShowInfo(const QString &caption, const QString &text, int picture)
{
    // Without an active window the parent is null and the box centres on the screen.
    TFrmInfo form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.Label1->setText(text);
    form.SetPicture(picture);
    form.exec();
}
