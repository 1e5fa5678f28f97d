#include "core/ui/standardicons.h"

#include <QFile>
#include <QHash>

QIcon StandardIcon(const QString &name)
{
    // The resources sit in a static library: registered on first use.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
    static QHash<QString, QIcon> icons;
    if (const auto it = icons.constFind(name); it != icons.cend())
        return *it;
    QIcon icon;
    for (const int size : {24, 48}) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    icons.insert(name, icon);
    return icon;
}

QString RibbonIconName(const QString &item)
{
    static const QHash<QString, QString> names = {
        // System tab.
        {"S_DB", "network-server"},
        {"S_SystemPara", "preferences-system"},
        {"S_AttPara", "preferences-other"},
        {"S_Dept", "folder"},
        {"S_Status", "preferences-desktop-keyboard"},
        {"S_LeaveClass", "appointment-missed"},
        {"S_WorkCode", "insert-text"},
        {"S_Holiday", "x-office-calendar"},
        {"S_ClassSet", "appointment-new"},
        {"S_AccessSet", "security-high"},
        {"S_ManagerUser", "preferences-desktop-personal"},
        {"S_Guide", "go-home"},
        {"S_ModifyPWD", "dialog-password"},
        {"S_Lock", "system-lock-screen"},
        {"S_ReLoad", "system-log-out"},
        {"S_Exit", "system-shutdown"},
        // Personnel.
        {"S_AddU", "list-add"},
        {"S_ModifyU", "document-properties"},
        {"S_DelU", "edit-delete"},
        {"S_ExportUser", "document-save-as"},
        {"S_ImportUser", "document-open"},
        {"S_Move", "go-jump"},
        {"S_Leaving", "user-offline"},
        {"S_SetPower", "security-medium"},
        {"S_Copypower", "edit-copy"},
        {"S_DownUser", "go-down"},
        {"S_DownFP", "go-bottom"},
        {"S_UPUser", "go-up"},
        {"S_UpFP", "go-top"},
        {"S_DelU2", "user-trash"},
        {"S_SearchU", "edit-find"},
        // Devices.
        {"S_AddC", "list-add"},
        {"S_ModifyC", "document-properties"},
        {"S_DelC", "edit-delete"},
        {"S_SearchC", "system-search"},
        {"S_SyncTime", "appointment-soon"},
        {"S_Init", "edit-clear-all"},
        {"S_Set", "preferences-desktop-peripherals"},
        {"S_SetRing", "preferences-system-notifications"},
        {"S_ReadNewRec", "mail-send-receive"},
        {"S_ReadRec", "folder-download"},
        {"S_DelRec", "edit-clear"},
        {"S_Backup", "document-save"},
        {"S_Restore", "document-revert"},
        {"S_ReadRecord", "folder-saved-search"},
        {"S_Start", "media-playback-start"},
        {"S_End", "media-playback-stop"},
        {"U_Refresh", "view-refresh"},
        {"U_excute", "contact-new"},
        {"U_Record", "document-open"},
        {"U_Restore", "document-revert"},
        {"U_Backup", "drive-removable-media"},
        // Records and statistics.
        {"S_Search", "edit-find"},
        {"S_Export", "document-save-as"},
        {"S_ClearInvalid", "edit-clear"},
        {"S_Check", "system-run"},
        {"S_Select", "view-restore"},
        {"S_Report", "document-print-preview"},
        {"S_ExportData", "x-office-spreadsheet"},
        {"S_SaveResult", "document-save"},
        // Data.
        {"S_Leave", "appointment-missed"},
        {"S_ForgetAtt", "appointment-new"},
        {"S_GroupAtt", "system-users"},
        {"S_ExportRecord", "document-send"},
        {"S_ImportRecord", "document-open"},
        {"S_BackupToDB", "document-save"},
        {"S_RestoreFromDB", "document-revert"},
        {"S_DeleteDB", "user-trash-full"},
        {"S_ManagerLog", "x-office-document"},
        {"S_ModifyLog", "accessories-text-editor"},
        {"s_cloud", "folder-remote"},
        // Help and the quick-access buttons.
        {"S_UpdateProg", "system-software-update"},
        {"S_AskQuestion", "mail-send"},
        {"S_Question", "help-faq"},
        {"S_About", "help-about"},
        {"S_Help", "help-browser"},
        {"S_Home", "go-home"},
        {"S_Language", "preferences-desktop-locale"},
    };
    return names.value(item);
}
