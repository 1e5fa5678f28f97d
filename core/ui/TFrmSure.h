#pragma once
#include "core/operatorinterface.h"
#include "core/ui/TCaptionDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The confirmation box: a question, OK and Cancel, and an optional check box whose meaning is the
// caller's.
class TFrmSure : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmSure(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QString chkstr; // the caller's check-box caption; empty keeps the form's own

    void done(int result) override;
    // What the box gave once it closed: confirmed with OK or Enter; checked when confirmed with the
    // check box shown and ticked; checkState the box's tick however it closed.
    SureAnswer answer() const { return m_answer; }

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Confirm();

    SureAnswer m_answer;
};

// The modal confirmation box and what it gave. With no check-box text the box shows its own caption
// ticked; with one, the caller's text unticked.
SureAnswer ShowSure(const QString &caption, const QString &text, bool showCheckBox, const QString &checkBoxText = {});
