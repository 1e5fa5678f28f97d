#pragma once
#include <QString>

class QListWidget;
class QWidget;

// Shows a group on the operators page: its rights words in the check boxes below rightsPage and its
// operators (non-empty names, by OPID) in L_User. Returns the group's OPGroupID (0 when there is no
// such group), which the page keeps as SelectedOpGroupId.
int ShowOperatorGroup(const QString &groupName, QWidget *rightsPage, QListWidget *L_User);
