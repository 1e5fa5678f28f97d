/*
 * Asks a yes-or-no question in a modal box and reports the answer as a SureAnswer. ShowSure sets
 * up the form, runs it and returns what was gathered: Confirm notes the consent, and done notes
 * the tick for every way of closing. FormShow fits the box to the question's length, and
 * resizeEvent then keeps the lower controls at the bottom edge.
 */
#include "core/ui/TFrmSure.h"

#include "core/ui/formtranslation.h"
#include "core/ui/messagegeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TFrmSure::TFrmSure(QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSure"), QStringLiteral("MakeSure"), QSize(292, 138), true, parent)
{
    // The question is always the caller's: a language text for the label would replace every question
    // the program asks, so it keeps its text like the information box's message.
    const TMessageControls message = AddMessageControls(this, QStyle::SP_MessageBoxQuestion, 65);
    Image1 = message.picture;
    Label1 = message.message;

    Button1 = AddButton(QStringLiteral("Button1"), QStringLiteral("确定"), QRect(55, 100, 80, 25));
    Button1->setDefault(true);
    Button2 = AddButton(QStringLiteral("Button2"), QStringLiteral("取消"), QRect(165, 100, 80, 25));

    CheckBox1 = new QCheckBox(QStringLiteral("同时从机器上删除人员信息"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(79, 75, 167, 17);
    CheckBox1->setVisible(false);

    connect(Button1, &QPushButton::clicked, this, &TFrmSure::Confirm);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSure::Confirm()
{
    m_answer.confirmed = true;
    // A hidden box never counts as checked, even when ticked. ShowSure without check box and text
    // ticks it unseen, so OK gives checked false but checkState true.
    m_answer.checked = !CheckBox1->isHidden() && CheckBox1->isChecked();
    accept();
}

void TFrmSure::done(int result)
{
    // Cancel comes through here as well as OK, so the tick is recorded without a confirmation too.
    m_answer.checkState = CheckBox1->isChecked();
    TCaptionDialog::done(result);
}

void TFrmSure::FormShow()
{
    // Translation comes before the measuring, and the caller's check-box caption is set after it
    // so that it is the one that stays.
    TranslateForm(this);
    FitMessageLabel(Label1);
    resize(GrownMessageBoxSize(size(), Label1->size()));
    if (Label1->width() > MessageLabelFitWidth) {
        const int w = width();
        // Places the buttons on both sides of the middle, each w / 20 away from it. For a width of
        // 400 and 80-pixel buttons they start at 100 and 220, with 40 between them.
        Button1->move(w / 2 - Button1->width() - w / 20, Button1->y());
        Button2->move(w / 20 + w / 2, Button2->y());
    }
    InitCaptionBar(this, L_Caption, I_Caption);
    if (!chkstr.isEmpty()) {
        CheckBox1->setText(chkstr);
        FitButtonToCaption(CheckBox1, font());
    }
}

bool TFrmSure::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Goes through the button's click, so the keyboard and the mouse both reach Confirm.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Button1->click();
        return true;
    }
    return false;
}

// At the built height of 138 this gives 100 for the buttons and 75 for the check box, as in the
// constructor; at 200 they move to 162 and 137.
void TFrmSure::resizeEvent(QResizeEvent *event)
{
    // Buttons and check box stay at the bottom when the question makes the box higher.
    Button1->move(Button1->x(), height() - 38);
    Button2->move(Button2->x(), height() - 38);
    CheckBox1->move(CheckBox1->x(), height() - 63);
    TCaptionDialog::resizeEvent(event);
}

SureAnswer ShowSure(const QString &caption, const QString &text, bool showCheckBox, const QString &checkBoxText)
{
    TFrmSure form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.Label1->setText(text);
    form.CheckBox1->setVisible(showCheckBox);
    // Must be set before exec(), because FormShow reads it while the box opens.
    form.chkstr = checkBoxText;
    form.CheckBox1->setChecked(checkBoxText.isEmpty());
    form.exec();
    return form.answer();
}
