#pragma once
#include "core/ui/TCaptionDialog.h"

#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

// The department move: the selected employees go to the department chosen in the tree, which must be
// one the operator may use.
class TFrmSdept : public TCaptionDialog
{
    Q_OBJECT
public:
    // employeeIds: the Userid of each selected row of the employee grid, in selection order.
    explicit TFrmSdept(const QStringList &employeeIds, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QTreeWidget *cxTreeView1 = nullptr;
    QPushButton *S_OK = nullptr;
    QPushButton *S_Exit = nullptr;

    void S_OKClick();

private:
    QStringList m_employeeIds;
};
