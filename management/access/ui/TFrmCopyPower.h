#pragma once
// The copy dialog: one employee's group, flag and terminal rights copied to the selected employees.
#include "core/ui/TCaptionDialog.h"
#include "management/access/setpower.h"

class QLineEdit;
class QProgressBar;

class TFrmCopyPower : public TCaptionDialog
{
public:
    TFrmCopyPower(OperatorInterface &op, QList<TSelectedEmployee> selected, QWidget *parent = nullptr);

    TCopyPower copy;
    QLineEdit *E_UID;
    QPushButton *SpeedButton1, *S_OK, *S_Exit;
    QProgressBar *PB_;

    // SpeedButton1: the source's rights in a read-only rights dialog (shown modally unless a test
    // looks at it first through `viewShown`).
    std::function<void(class TFrmSetPower &view)> viewShown;

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    OperatorInterface &m_op;
    QList<TSelectedEmployee> m_selected;
};
