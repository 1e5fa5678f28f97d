#pragma once
#include <QString>

class QToolButton;
class QTreeWidget;
class QWidget;

// The name of the departed-staff pseudo-department, the last root of department trees; the main
// window's language change sets it.
extern QString LeaveStaffText;

// Builds the department tree: roots are the departments under 0 (the company root is created when
// there is none), every other department under the first node of its parent; a department whose
// parent comes later in the order is left out. Operators with the departed-staff right get that
// node (id -1, ticked) except in the operators and departments pages' trees (cxTreeView5,
// cxTreeView3), the department-move dialog and the trees on TabSheet1. Returns false when the
// departments cannot be read; the tree then holds what was read so far.
bool FillDeptTree(QTreeWidget *tree);
// The device groups the same way (the group root created when there is none).
bool FillDeviceGroupTree(QTreeWidget *tree);
// The device groups with their terminals below them ("<number>[<name>]", overlay 1).
bool FillDeviceTree(QTreeWidget *tree);

// Ticks the operator's departments and unticks the others, in the first root's subtree only.
void ApplyOperatorDepts(const QString &operatorName, QTreeWidget *tree);
// Unticks every node of a terminal tree, then ticks the operator's terminals.
void ApplyOperatorDevices(const QString &operatorName, QTreeWidget *tree);

// The department list of a department picker: for a department node its own id when it is ticked
// (else "0") followed by the ticked departments below it; "-1" for a root after the first (the
// departed staff); the operator's departments (operatorDepts) with no node chosen or the company root.
QString DeptPickerIds(QTreeWidget *picker, const QString &operatorDepts);

// The department picker of a page's editor bar: a button naming the chosen node, with the department
// tree (object name treeName) in its menu; the operator's departments are ticked and the first node is
// chosen. A choice closes the menu.
struct TDeptPicker
{
    QToolButton *button = nullptr;
    QTreeWidget *tree = nullptr;
};
TDeptPicker MakeDeptPicker(QWidget *bar, const QString &treeName, const QString &operatorName);
