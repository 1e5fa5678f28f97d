#pragma once
// The widgets the ribbon is made of: its commands, its editors with their captions, the department
// pickers, the button a collapsed bar becomes, and the ribbon's look. The main window places them.
#include <QStringList>

class QIcon;
class QToolButton;
class QTreeWidget;
class QWidget;

// The ribbon's department pickers (drop-down trees); the first is filled, the others copy it.
const QStringList &RibbonDepartmentPickers();

// A command: its caption under its picture.
QToolButton *RibbonCommandButton(const QString &name, const QString &caption);

// An editor with its caption on its left (a date, a text, a department picker or a list, by name). The row
// is returned; *field is the editor itself, named `name` (for a picker its tree).
QWidget *RibbonEditorRow(const QString &name, const QString &caption, QWidget **field);

// What a bar shows when it does not fit: its caption and its first command's picture, the bar in its menu.
QToolButton *CollapsedBarButton(const QString &bar, const QString &caption, const QIcon &icon);

// Fills the department pickers: the first from the departments the operator may see, the others as copies;
// each is expanded and shows the company until the operator chooses.
void FillRibbonDepartmentPickers(const QList<QTreeWidget *> &pickers, const QString &operatorName);

QString RibbonStyleSheet();
