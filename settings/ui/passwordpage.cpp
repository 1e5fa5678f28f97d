/*
 * Shows a form with three masked editors and a confirm button, and hands their texts to
 * ChangeOwnPassword when the button is clicked. The page itself checks nothing: it acts on the
 * focus field of the result, which names the editor to return to. The controls are children of the
 * page and live as long as it does.
 */
#include "core/operatorrights.h"
#include "core/ui/formtranslation.h"
#include "settings/passwordchange.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/settingspages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The logged-in operator's own password.
class TPasswordPage : public TTabPage
{
public:
    explicit TPasswordPage(const TPageContext &context) : TTabPage(context)
    {
        setObjectName(QStringLiteral("TabSheet17"));
        auto *layout = new QGridLayout(this);
        // The three password editors are made through this helper so that each one masks its
        // input.
        const auto secret = [this](const char *name) {
            QLineEdit *edit = NamedEdit(name, 0, this);
            edit->setEchoMode(QLineEdit::Password);
            return edit;
        };
        OldPass = secret("OldPass");
        NewPass = secret("NewPass");
        RePass = secret("RePass");
        layout->addWidget(NamedLabel("LabelOldPass", "旧密码：", this), 0, 0);
        layout->addWidget(OldPass, 0, 1);
        layout->addWidget(NamedLabel("LabelNewPass", "新密码：", this), 1, 0);
        layout->addWidget(NewPass, 1, 1);
        layout->addWidget(NamedLabel("LabelRePass", "重复新密码：", this), 2, 0);
        layout->addWidget(RePass, 2, 1);
        Button6 = NamedButton("Button6", "确定(&O)", this);
        layout->addWidget(Button6, 3, 1, Qt::AlignRight);
        // Row 4 and column 2 hold no controls; they take up the spare space and keep the form in
        // the top left corner.
        layout->setRowStretch(4, 1);
        layout->setColumnStretch(2, 1);
        // Passing this as the context ends the connection together with the page.
        connect(Button6, &QPushButton::clicked, this, [this] { change(); });
    }

    void retranslate() override { TranslateControls(this, QStringLiteral("FrmMain")); }

private:
    void change()
    {
        // The operator object is dereferenced here, so the context must hold one when the button
        // is clicked. The texts are passed on as typed, without trimming.
        const TPasswordChangeResult result =
            ChangeOwnPassword(*context().op, LoginUser, OldPass->text(), NewPass->text(), RePass->text());
        if (result.focus == TPasswordField::Old)
            OldPass->setFocus();
        else if (result.focus == TPasswordField::New)
            NewPass->setFocus();
    }

    QLineEdit *OldPass, *NewPass, *RePass;
    QPushButton *Button6;
};

} // namespace

// The class is local to its source file, so callers get the page through this function and know it
// as a TTabPage.
TTabPage *CreatePasswordPage(const TPageContext &context)
{
    return new TPasswordPage(context);
}
