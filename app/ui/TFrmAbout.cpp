#include "app/ui/TFrmAbout.h"

#include "core/language.h"
#include "core/updatecheck.h"
#include "core/ui/formtranslation.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

TFrmAbout::TFrmAbout(QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmAbout"), QStringLiteral("关于..."), QSize(380, 200), true, parent)
{
    // The program's name as the window system shows it after every window title (the main window's
    // caption in the current language), so that the about box never names the product otherwise.
    Label1 = AddLabel(QStringLiteral("Label1"), {}, QPoint(30, 50));
    Label1->setProperty("tag", 1);
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() + 3);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = AddLabel(QStringLiteral("Label2"), {}, QPoint(30, 90));
    Label2->setProperty("tag", 1);
    Label3 = AddLabel(QStringLiteral("Label3"), QStringLiteral("Stellanox 软件"), QPoint(30, 120));
    S_OK = AddButton(QStringLiteral("S_OK"), QStringLiteral("确定"), QRect(280, 155, 80, 28));
    connect(S_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmAbout::FormShow()
{
    TranslateForm(this);
    InitCaptionBar(this, L_Caption, I_Caption);
    Label1->setText(QGuiApplication::applicationDisplayName());
    Label2->setText(FormatText(TranslateText(QStringLiteral("FrmAbout"), QStringLiteral("Version"), QStringLiteral("版本 %s")),
                               {GetClientVersion()}));
    for (QLabel *label : {Label1, Label2, Label3})
        label->adjustSize();
}
