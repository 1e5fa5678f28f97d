/*
 * Walks a USB disk's folders and passes what it finds to the import and export functions of
 * udiskexchange. Each command first gets a drive and the operator's yes from confirmedDrive, then
 * opens the progress window, and asks KeepGoing between steps so that a stop takes effect at the
 * next file or family. A cleared BusyFlag at the end marks the run as stopped. The two reading
 * commands finish through endReading; the backup closes the progress window itself and works on
 * the shared query DM->Qry2.
 */
#include "management/udisk/udiskmenu.h"

#include "core/db/datamodule.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/udiskexchange.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"
#include "platform/removabledrives.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

const TUDiskFamily UDiskFamilies[4] = {
    {1, "For OJ24/EJ71/B82+/RU47...", true},
    {2, "For J8/J5/J1", true},
    {3, "For KR4927/KRU475", true},
    {4, "For Mirusuxo 2", false},
};

namespace {

QString Message(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString Finished(bool stopped)
{
    return stopped ? TranslateText(QStringLiteral("Resource"), QStringLiteral("CommProcess3"), QString::fromUtf8("操作被终止"))
                   : TranslateText(QStringLiteral("Resource"), QStringLiteral("CommProcess2"), QString::fromUtf8("操作完成"));
}

// The ribbon button's caption as the progress window's title: its first line break taken out.
QString CommandTitle(const char *item)
{
    // "\r\n" is matched as a pair, so that no lone carriage return stays in the title.
    return RibbonCaption(QString::fromLatin1(item)).replace(QRegularExpression(QStringLiteral("\r\n|\n")), QString()).trimmed();
}

// A file of the disk by its name in a folder, whatever the letter case the terminal wrote it in.
QString DiskFile(const QString &folder, const QString &name)
{
    return FindPathIgnoringCase(folder, name);
}

// Whether the file can be read now; one that cannot is passed over without a message.
bool Opens(const QString &path)
{
    // The handle closes when the function returns; the importers get the path and open the file
    // themselves.
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

std::unique_ptr<RemovableDrives> ConfiguredRemovableDrives(const IniFile &ini)
{
    // Empty parts are dropped, so "/a;;/b;" gives two folders, and a blank setting gives none and
    // falls through to the mounted drives.
    const QStringList folders =
        ini.readString(QStringLiteral("UDisk"), QStringLiteral("Folders")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        return std::make_unique<MountedRemovableDrives>();
    return std::make_unique<FolderDrives>(folders);
}

TUDiskMenu::TUDiskMenu(OperatorInterface &op, const RemovableDrives &drives) : m_op(op), m_drives(drives)
{
}

void TUDiskMenu::U_Refresh()
{
    m_items = m_drives.roots();
    // Three drives give index 2; an empty list gives -1, the value that stands for no choice.
    m_selected = static_cast<int>(m_items.size()) - 1;
}

void TUDiskMenu::selectDrive(int index)
{
    // An index outside the list becomes -1, which lets currentDrive index m_items after testing
    // the sign alone.
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
}

QString TUDiskMenu::currentDrive() const
{
    return m_selected >= 0 ? m_items[m_selected] : QString();
}

QString TUDiskMenu::confirmedDrive()
{
    // The list is read again only when nothing is chosen, so a choice the operator made is kept;
    // after the refresh the last drive found is used.
    if (currentDrive().isEmpty())
        U_Refresh();
    if (currentDrive().isEmpty()) {
        m_op.Inform(MsgBoxCaption, Message("Msg193", "请先插入U盘！"));
        return {};
    }
    // A refusal returns the same empty string as a missing disk. The callers then hand back an
    // outcome whose ran is false, with no progress window opened.
    if (!m_op.AskSure(SureBoxCaption, Message("Msg0", "确定要继续吗？")).confirmed)
        return {};
    return currentDrive();
}

void TUDiskMenu::beginProgress(const char *item)
{
    m_op.BeginProgress(CommandTitle(item), 0);
    m_op.SetProgress(0, 0);
}

TUDiskOutcome TUDiskMenu::endReading(bool nothingFound, const QString &nothingFoundText)
{
    TUDiskOutcome outcome;
    outcome.ran = true;
    outcome.stopped = !BusyFlag;
    outcome.nothingFound = nothingFound;
    // The not-found text comes before the stopped one: a run stopped before its first file was
    // opened has both flags set and shows the not-found headline.
    outcome.headline = nothingFound ? nothingFoundText : Finished(outcome.stopped);
    m_op.EndProgress(outcome.headline);
    return outcome;
}

TUDiskOutcome TUDiskMenu::U_RecordClick()
{
    const QString drive = confirmedDrive();
    if (drive.isEmpty())
        return {};
    beginProgress("U_Record");
    bool noneFound = true;
    // After a stop the loops below still run to their end, but this test turns the remaining calls
    // into no-ops.
    auto read = [&](const QString &path) {
        if (!m_op.KeepGoing() || !Opens(path))
            return;
        noneFound = false; // an empty but readable file counts as found
        ImportUDiskRecords(path, m_op);
    };
    QStringList files;
    if (m_op.KeepGoing())
        ListDeviceExportFiles(UDiskFileKind::Records, UDiskExportFolder(drive), files);
    for (const QString &file : files)
        read(file);
    QStringList machines;
    if (m_op.KeepGoing())
        ListMachineFolders(drive, machines);
    for (const QString &machine : machines)
        read(DiskFile(machine, QStringLiteral("bak.kq")));

    return endReading(noneFound, Message("Msg195", "U盘中不存在考勤记录文件！"));
}

TUDiskOutcome TUDiskMenu::U_RestoreClick()
{
    const QString drive = confirmedDrive();
    if (drive.isEmpty())
        return {};
    beginProgress("U_Restore");
    bool noUserFile = true;

    // The export folder: each user file, and the template file of the same name ending in "ZW".
    QStringList userFiles;
    const QString exportFolder = UDiskExportFolder(drive);
    ListDeviceExportFiles(UDiskFileKind::Users, exportFolder, userFiles);
    for (const QString &file : userFiles) {
        if (!m_op.KeepGoing())
            break;
        ImportUDiskUsersYG(file, m_op);
        noUserFile = false;
        // The last two characters are exchanged, so "A1.YG" looks for "A1.ZW" in the same folder,
        // in any letter case.
        const QString templates = DiskFile(exportFolder, QFileInfo(file).fileName().chopped(2) + QStringLiteral("ZW"));
        if (m_op.KeepGoing() && Opens(templates))
            ImportUDiskFingerprints(templates, m_op);
    }

    // The terminals' backup files in the drive root, then in each machine folder.
    struct BackupFile
    {
        // The order of the rows is the order of import within a folder. Only rows with users set
        // clear noUserFile, so a disk holding just template or face files has them imported and
        // still ends with "Msg196".
        const char *name;
        std::optional<TImportCounts> (*import)(const QString &, OperatorInterface &);
        bool users;
    };
    static const BackupFile backups[] = {
        {"BAK.YG5", ImportUDiskUsersYG5, true},      {"BAK.ZW", ImportUDiskFingerprints, false},
        {"BAK.FAC", ImportUDiskFaces, false},        {"BAK.YG2", ImportUDiskUsers, true},
        {"BAK.ZW2", ImportUDiskFingerprints, false}, {"BAK-M.ZW", ImportUDiskFingerprints, false},
    };
    // The root stands first so that its files are imported ahead of the machine folders' files.
    // ListMachineFolders has to add to this list, not replace it, or the root would be passed
    // over.
    QStringList folders{drive};
    ListMachineFolders(drive, folders);
    for (const QString &folder : folders) {
        for (const BackupFile &b : backups) {
            const QString path = DiskFile(folder, QString::fromLatin1(b.name));
            if (!m_op.KeepGoing() || !Opens(path))
                continue;
            b.import(path, m_op);
            if (b.users)
                noUserFile = false;
        }
    }

    TUDiskOutcome outcome = endReading(noUserFile, Message("Msg196", "U盘中不存在人员资料文件！"));
    // Set after a stop or an empty run too, since files imported before a stop may already have
    // changed employees. A command that was not confirmed returned earlier with false.
    outcome.employeesChanged = true;
    return outcome;
}

TUDiskOutcome TUDiskMenu::U_BackupClick()
{
    TUDiskOutcome outcome;
    const QString drive = confirmedDrive();
    if (drive.isEmpty())
        return outcome;
    // This query is shared through DM, so whatever it held before is closed here. Its rows must
    // stay open until the last family is written, and nothing called in the loop may use Qry2 for
    // something else.
    TQuery &users = DM->Qry2;
    users.close();
    // Sorting by the number puts 2 before 10, where plain text order would put "10" first.
    users.setSql(QStringLiteral("select * from Userinfo order by ") + NumericIdOrder(DM->kind(), QStringLiteral("Userid")));
    if (!users.open()) {
        m_op.Inform(MsgBoxCaption,
                    FormatText(Message("UDiskUsersUnreadable", "The employees could not be read: %s"), {users.lastError()}),
                    InfoPicture::Failure);
        return outcome;
    }
    if (users.isEmpty()) {
        m_op.Inform(MsgBoxCaption, Message("Msg197", "数据库中没有人员！"));
        return outcome;
    }
    // Set only once there are employees to write; the failures above return with ran false and no
    // progress window to close.
    outcome.ran = true;
    beginProgress("U_Backup");
    m_op.ProgressLine(StampedLine(Message("Msg198", "开始 备份人员信息到U盘...")));
    for (const TUDiskFamily &family : UDiskFamilies) {
        if (!m_op.KeepGoing())
            break;
        m_op.ProgressLine(QString());
        m_op.ProgressLine(QString::fromLatin1(family.line));
        if (family.users) {
            // The same open query serves families 1 to 3 and is not rewound here, so the export
            // has to start from the first row by itself.
            ExportUDiskUsers(family.number, drive, users, m_op);
            // Asked again so that a stop during the user export does not go on to the templates of
            // the same family.
            if (!m_op.KeepGoing())
                break;
        }
        ExportUDiskFingerprints(family.number, drive, m_op);
    }
    outcome.stopped = !BusyFlag;
    // A stopped backup keeps the progress where it was and gets no completion line, just the
    // stopped headline.
    if (!outcome.stopped) {
        m_op.SetProgress(100, 100);
        m_op.ProgressLine(QString());
        m_op.ProgressLine(StampedLine(Message("Msg201", "备份人员信息到U盘 完成！")));
    }
    outcome.headline = Finished(outcome.stopped);
    users.close();
    m_op.EndProgress(outcome.headline);
    return outcome;
}
