#pragma once
#include "core/ui/TCaptionDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// What the last confirmation box gave besides its result (main thread only):
// SureResult 1 confirmed, 2 not; SureChecked 1 when confirmed with its check box shown and ticked,
// else 2; SureCheckState the check box when the box closed, however it closed: 1 ticked, 2 not.
extern int SureResult;
extern int SureChecked;
extern int SureCheckState;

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

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Confirm();
};

// The modal confirmation box. Returns 1 when confirmed, 2 otherwise, and sets the three globals above.
// With no check-box text the box shows its own caption ticked; with one, the caller's text unticked.
int ShowSure(const QString &caption, const QString &text, bool showCheckBox, const QString &checkBoxText = {});
