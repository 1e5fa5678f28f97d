#pragma once
// The USB-disk bar of the device tab's ribbon: the drive combo C_U, U_Refresh, the three commands and
// the submenu U_excute that offers them again (U2_Record, U2_Restore, U2_backup). The logic is
// TUDiskMenu; the bar fills the combo from it and runs its commands.
#include "management/udisk/udiskmenu.h"
#include "platform/removabledrives.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QWidget;

class TUDiskBar : public QObject
{
    Q_OBJECT
public:
    // ribbonItem: the ribbon's widget of an item (null when the ribbon has none).
    TUDiskBar(OperatorInterface &op, std::unique_ptr<RemovableDrives> drives,
              std::function<QWidget *(const QString &item)> ribbonItem, QObject *parent = nullptr);
    ~TUDiskBar() override;

    // The ribbon items the bar handles.
    QHash<QString, std::function<void()>> ribbonHandlers();

    TUDiskMenu &Menu() { return m_menu; }
    QMenu *U_excuteMenu() const { return m_submenu; }
    // The outcome of the last command.
    const TUDiskOutcome &LastOutcome() const { return m_last; }

    void U_RefreshClick();
    void U_RecordClick();
    void U_RestoreClick();
    void U_BackupClick();
    void retranslate();

signals:
    // A restore changed the employees: the personnel views are to be read again.
    void employeesChanged();

private:
    QComboBox *Combo() const;
    // The combo shows the menu's drives and its choice.
    void ShowDrives();
    // The command runs only for an operator with the right to the bar, however it was reached.
    bool Allowed(const QString &item);

    OperatorInterface &m_op;
    std::unique_ptr<RemovableDrives> m_drives;
    TUDiskMenu m_menu;
    std::function<QWidget *(const QString &)> m_ribbonItem;
    QMenu *m_submenu = nullptr;
    TUDiskOutcome m_last;
};
