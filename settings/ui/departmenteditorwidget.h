#pragma once
// The department editor that the system tab's department page and the wizard's department step share:
// the department tree, the selected department's name, the new name, the commands to add, rename and
// delete, save and cancel of the open edit, and the two notes. Each place gives the controls the names
// and texts its language section knows them by; the place fills the tree, wires the commands to its
// logic and hands the editor the state to show.
#include "settings/departments.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// The object names of the editor's controls in one place, and the texts that differ between places.
struct TDeptEditorNames
{
    const char *treeLabel;
    const char *selectedLabel, *selectedLabelText;
    int selectedLength; // the selected name's editor: 0 takes a name of any length
    const char *newLabel, *newLabelText;
    const char *newName;
    const char *add, *addText;
    const char *rename, *remove, *save, *cancel;
    const char *note1, *note2;
};

class TDepartmentEditorWidget : public QWidget
{
public:
    TDepartmentEditorWidget(const TDeptEditorNames &names, QWidget *parent);

    // The selected name, the new name (taken when the edit opens), which of save and cancel or the
    // commands are open, and the focus on the new name while editing.
    void ShowState(const TDeptPageState &state);

    QTreeWidget *tree;
    QLineEdit *selectedName, *newName;
    QPushButton *add, *rename, *remove, *save, *cancel;
};
