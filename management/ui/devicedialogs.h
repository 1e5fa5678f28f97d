#pragma once
// The dialogs of the device panel: TFrmDGroup edits one device group through the tree's menu,
// TFrmSelectDevice borrows the device panel so that the operator ticks the terminals a batch
// operation of another command works on.
#include "core/ui/TCaptionDialog.h"

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class OperatorInterface;

class TFrmDGroup : public TCaptionDialog
{
    Q_OBJECT
public:
    enum { AddGroup = 1, RenameGroup = 2, DeleteGroup = 3, FindGroup = 4 };
    // tree: the device-group tree of the panel, whose selected node the dialog works on.
    TFrmDGroup(int opFlag, QTreeWidget *tree, OperatorInterface &op, QWidget *parent = nullptr);

    int OPFlag;
    QLineEdit *Edit1 = nullptr;
    QPushButton *S_OK = nullptr, *S_Exit = nullptr;

    void S_OKClick();

private:
    QTreeWidget *m_tree;
    OperatorInterface &m_op;
};

class TFrmSelectDevice : public TCaptionDialog
{
    Q_OBJECT
public:
    // devicePanel is docked into Panel2 while the dialog lives and goes back into home (filling it)
    // however the dialog closes. showList runs when the dialog is shown: the terminal list reloaded.
    TFrmSelectDevice(QWidget *devicePanel, QWidget *home, std::function<void()> showList, QWidget *parent = nullptr);
    ~TFrmSelectDevice() override;

    QWidget *Panel2 = nullptr;
    QPushButton *S_OK = nullptr, *S_Cancel = nullptr;

    void done(int result) override;
    // The operator left with OK (Enter in the tree only finds a group).
    bool confirmed() const { return m_confirmed; }

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void FormShow() override;

private:
    void DockBack();

    bool m_confirmed = false;

    QWidget *m_panel;
    QWidget *m_home;
    std::function<void()> m_showList;
};

// Docks a panel into a host widget, filling it.
void DockInto(QWidget *panel, QWidget *host);
