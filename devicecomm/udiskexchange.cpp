/*
 * Carries data between terminals and the database on a USB disk: it lists the files, imports
 * records, people and templates, and exports people and templates. An import reads the whole file
 * under a size limit, has a parser turn the bytes into entries and stores these one by one; a
 * refused file gives nullopt, an import that began gives counts even if it ended early. An export
 * gathers the bytes in memory and fills in the count last. BusyFlag, polled before each entry,
 * stops either. The two queries in DM are shared, so a result left open in one can be lost to the
 * next call.
 */
#include "devicecomm/udiskexchange.h"

#include "core/db/datamodule.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/progress.h"
#include "devicecomm/checkinstore.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUDisk, "stlx.udisk")

qint64 UDiskMachineNumber = 0;

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr std::uint64_t MaxWireId = 0xFFFFFFFFFFull; // five bytes

QString Message(const char *key, const char *defaultText)
{
    // The key is ASCII, but the default text holds Chinese characters and must be decoded as
    // UTF-8.
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// The operator's line for a refused file (the part of the file and what was wrong with it).
QString FaultText(const UDiskFault &fault, const QString &error)
{
    const QString a = QString::number(fault.a), b = QString::number(fault.b);
    switch (fault.kind) {
    case UDiskFault::TooShort:
        return FormatText(Message("UDiskTooShort", "文件只有 %d 字节，少于此类文件最少的 %d 字节"), {a, b});
    case UDiskFault::NoEntries: return Message("UDiskNoEntries", "文件开头的数量为 0");
    case UDiskFault::ForeignRecords:
        return FormatText(Message("UDiskForeignRecords", "文件中的 %d 条记录是 16 字节格式，这类机器不写这种格式"), {a});
    case UDiskFault::CountMismatch:
        // A count of 10, for example, fits 140 or 180 bytes after it; the second number shown is
        // the bytes found.
        return FormatText(Message("UDiskCountMismatch", "文件开头的数量 %d 与其后的 %d 字节不符（每条记录 14 或 18 字节）"),
                          {a, b});
    case UDiskFault::CountBeyondFile:
        return FormatText(Message("UDiskCountBeyondFile", "文件开头的数量 %d 超过了文件实际包含的 %d 条"), {a, b});
    case UDiskFault::PartialRecord:
        return FormatText(Message("UDiskPartialRecord", "文件头之后的 %d 字节不是整数条 %d 字节的记录"), {a, b});
    case UDiskFault::FaceLength:
        return FormatText(Message("UDiskFaceLength", "按文件开头的数量，每个面部模板长 %d 字节，没有这种长度的面部模板"), {a});
    case UDiskFault::TooLarge:
        return FormatText(Message("UDiskTooLarge", "文件有 %d 字节，超过此类文件最多的 %d 字节，没有读取"), {a, b});
    case UDiskFault::Unreadable: return FormatText(Message("UDiskUnreadable", "文件无法读取：%s"), {error});
    case UDiskFault::None: break;
    }
    return {};
}

// A refused file: why (shown and logged with the file), then the line that the file is not used.
void ReportRefusedFile(const QString &path, const UDiskFault &fault, const QString &error, OperatorInterface &progress)
{
    const QString why = FaultText(fault, error);
    qCWarning(lcUDisk).noquote() << "USB-disk file refused:" << path << "-" << why;
    progress.ProgressLine(why);
    progress.ProgressLine(Message("Msg207", "文件内容不正确！"));
}

// The whole file, when its size is one its layout can have; a larger one is not read at all.
std::optional<QByteArray> ReadDiskFile(const QString &path, UDiskFileLayout layout, UDiskFault &fault, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fault = {UDiskFault::Unreadable};
        error = file.errorString();
        return std::nullopt;
    }
    const qint64 largest = UDiskLargestFile(layout);
    if (file.size() > largest) {
        fault = {UDiskFault::TooLarge, file.size(), largest};
        return std::nullopt;
    }
    // Read in pieces up to the limit: a file that grows meanwhile, or a device that never ends, is
    // caught here too.
    QByteArray bytes;
    char piece[65536];
    qint64 got = 0;
    // read() gives 0 at the end and a negative number on an error; both leave the loop and are
    // told apart below.
    while ((got = file.read(piece, sizeof piece)) > 0) {
        // Tested before appending, so bytes never exceeds the limit. With a limit of 100000, a
        // first full piece of 65536 is kept, and a second of 40000 would make 105536 and is
        // refused.
        if (bytes.size() + got > largest) {
            fault = {UDiskFault::TooLarge, bytes.size() + got, largest};
            return std::nullopt;
        }
        bytes.append(piece, got);
    }
    // A read error part of the way throws away what was already read: a truncated file would
    // otherwise reach the parser as if it were whole.
    if (got < 0) {
        fault = {UDiskFault::Unreadable};
        error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Stores the entries one by one, handling events before each so that Stop is seen; ends early when
// the operator stopped or the store refused one. Counts the entries of the file and those stored.
template <typename Entries, typename Store>
TImportCounts StoreEach(const Entries &entries, OperatorInterface &progress, Store store)
{
    TImportCounts counts;
    counts.total = static_cast<int>(entries.size());
    progress.SetProgress(0, counts.total);
    for (const auto &entry : entries) {
        ProcessMessages();
        // The flag is read right after the events are handled, so a stop that arrives with them
        // keeps the next entry from being stored.
        if (!BusyFlag)
            break;
        const UDiskEntry outcome = store(entry);
        // Refused ends the loop, while Passed only leaves the entry uncounted. If the 41st of 100
        // entries is refused after 40 were stored, the counts are 100 and 40.
        if (outcome == UDiskEntry::Refused)
            break;
        if (outcome == UDiskEntry::Stored)
            ++counts.succeeded;
        progress.StepProgress();
    }
    return counts;
}

// Logs the totals of a file and returns them.
TImportCounts LogTotals(const TImportCounts &counts, OperatorInterface &progress, const char *key, const char *defaultText)
{
    progress.ProgressLine(
        StampedLine(FormatText(Message(key, defaultText), {QString::number(counts.total), QString::number(counts.succeeded)})));
    return counts;
}

// Looks up the person in DM->ADOQry and closes it again, so it must not be called while a caller
// is walking a result in that query. A query that fails to open gives false, just like an absent
// person.
bool UserExists(const QString &userId)
{
    TQuery &q = DM->ADOQry;
    q.close();
    q.setSql(QStringLiteral("select Userid from Userinfo where Userid=:Userid"));
    q.setParam(QStringLiteral("Userid"), userId);
    const bool found = q.open() && !q.isEmpty();
    q.close();
    return found;
}

// Common path of the three user imports, which differ only in the layout they pass. Returns
// nullopt for a file that could not be read or parsed, and counts otherwise.
std::optional<TImportCounts> ImportUserFile(UDiskUserLayout layout, const QString &path, OperatorInterface &progress)
{
    progress.ProgressLine(path);
    progress.ProgressLine(StampedLine(Message("Msg209", "开始读取人员资料...")));
    UDiskFault fault;
    QString error;
    const UDiskFileLayout fileLayout = layout == UDiskUserLayout::Yg5  ? UDiskFileLayout::UsersYg5
                                       : layout == UDiskUserLayout::Yg ? UDiskFileLayout::UsersYg
                                                                       : UDiskFileLayout::UsersYg2;
    const std::optional<QByteArray> bytes = ReadDiskFile(path, fileLayout, fault, error);
    // The parser runs only on bytes that were read; otherwise the fault set by ReadDiskFile stays
    // as it is for the report.
    const auto users = bytes ? ParseUDiskUserFile(layout, *bytes, FontSet.CodePage, &fault) : std::nullopt;
    if (!users) {
        ReportRefusedFile(path, fault, error, progress);
        return std::nullopt;
    }
    const TImportCounts counts = StoreEach(*users, progress, [](const UDiskUserFields &user) {
        // A refused row is passed over without a message.
        return SaveUDiskUser(user) ? UDiskEntry::Stored : UDiskEntry::Passed;
    });
    return LogTotals(counts, progress, "Msg210", "人员资料总数：%d ；读取成功：%d");
}

std::optional<TImportCounts> ImportTemplateFile(const QString &path, bool face, OperatorInterface &progress)
{
    progress.ProgressLine(path);
    progress.ProgressLine(StampedLine(Message("Msg211", "开始读取指纹模板...")));
    // The name alone tells large templates apart here, in either case; it is the name
    // ExportUDiskFingerprints gives their file. With face set, large has no effect.
    const bool large = path.toUpper().contains(QLatin1String("BAK-M.ZW"));
    UDiskFault fault;
    QString error;
    const std::optional<QByteArray> bytes = ReadDiskFile(path,
                                                         face    ? UDiskFileLayout::Faces
                                                         : large ? UDiskFileLayout::LargeFingerprints
                                                                 : UDiskFileLayout::Fingerprints,
                                                         fault, error);
    std::optional<std::vector<UDiskTemplate>> entries;
    if (bytes)
        entries = face ? ParseUDiskFaceFile(*bytes, &fault) : ParseUDiskFingerprintFile(*bytes, large, &fault);
    if (!entries) {
        ReportRefusedFile(path, fault, error, progress);
        return std::nullopt;
    }
    const TImportCounts counts = StoreEach(*entries, progress, [](const UDiskTemplate &entry) {
        // A template the database refused: the rest of this file would fare no better.
        return SaveUDiskTemplate(entry) ? UDiskEntry::Stored : UDiskEntry::Refused;
    });
    return LogTotals(counts, progress, "Msg212", "指纹模板总数：%d ；读取成功：%d");
}

// A file of the disk, replaced as a whole: written to a temporary name and renamed into place, so a
// stopped or failed export never leaves half a file for a terminal to load.
class DiskFile
{
public:
    explicit DiskFile(const QString &path) : m_file(path)
    {
        m_file.setDirectWriteFallback(true);
        m_ok = m_file.open(QIODevice::WriteOnly);
    }
    bool ok() const { return m_ok; }
    // Only collects in memory; the bytes go out in finish(), which is why setCount can still
    // change earlier ones.
    void write(const QByteArray &bytes) { m_data += bytes; }
    // Overwrites the three placeholder bytes at the given offset, high byte first: 300 becomes 00
    // 01 2C. They must have been written already; putting in as many bytes as are taken out keeps
    // the entries behind them in place. The largest count the field holds is 16777215.
    void setCount(std::uint64_t count, qsizetype at)
    {
        QByteArray field;
        AppendBigEndian(field, count & 0xFFFFFF, 3);
        m_data.replace(at, 3, field);
    }
    // Writes the file, or removes it (and any older file of the name) when it is not to be kept.
    bool finish(bool keep)
    {
        const QString path = m_file.fileName();
        if (!keep) {
            // After cancelWriting(), commit() discards the temporary file instead of renaming it.
            // An older file under the final name is untouched by that and has to be removed on its
            // own.
            m_file.cancelWriting();
            m_file.commit();
            QFile::remove(path);
            return false;
        }
        // A short write skips commit(), and QSaveFile then drops the temporary file when it is
        // destroyed.
        return m_file.write(m_data) == m_data.size() && m_file.commit();
    }

private:
    QSaveFile m_file;
    QByteArray m_data;
    bool m_ok = false;
};

QString ExportFolderPath(const QString &diskRoot)
{
    const QString folder = UDiskExportFolder(diskRoot);
    QDir().mkpath(folder);
    return folder;
}
} // namespace

// Only works out the path and creates nothing; ExportFolderPath does that. The result ends in a
// slash in every case, so a file name can be appended directly.
QString UDiskExportFolder(const QString &diskRoot)
{
    QString root = diskRoot;
    if (!root.endsWith('/'))
        root += '/';
    QString folder = FindPathIgnoringCase(root, QStringLiteral("ORVAN-C"));
    return folder.endsWith('/') ? folder : folder + '/';
}

void ListMachineFolders(const QString &folder, QStringList &list)
{
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool number = false;
        info.fileName().toLongLong(&number);
        // Names of up to ten characters count, so 1234567890 is taken and 12345678901 is not.
        // Symbolic links are passed over. The names were sorted as text, so 10 comes before 2.
        if (number && info.fileName().size() <= 10 && !info.isSymLink())
            list << QDir(folder).filePath(info.fileName()) + '/';
    }
}

void ListDeviceExportFiles(UDiskFileKind kind, const QString &folder, QStringList &list)
{
    // Compared with the whole upper-case name, so only these exact names are left out: bak.kq is
    // skipped, while A_BAK.KQ is listed.
    static const QStringList backups = {QStringLiteral("BAK.KQ"), QStringLiteral("BAK.YG"), QStringLiteral("BAK.YG5"),
                                        QStringLiteral("BAK.ZW")};
    const QLatin1String mark = kind == UDiskFileKind::Records ? QLatin1String("KQ")
                               : kind == UDiskFileKind::Users ? QLatin1String("YG")
                                                              : QLatin1String("ZW");
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString upper = info.fileName().toUpper();
        if (upper.contains(mark) && !backups.contains(upper))
            list << QDir(folder).filePath(info.fileName());
    }
}

std::optional<TImportCounts> ImportUDiskRecords(const QString &path, OperatorInterface &progress)
{
    progress.ProgressLine(path);
    qint64 machine = 0;
    // The machine number comes from the folder holding the file: /media/usb/12/A.KQ gives 12, and
    // a folder name that is no number gives 0. Files under ORVAN-C keep 0 without looking.
    if (!path.contains(QLatin1String("/ORVAN-C/"), Qt::CaseInsensitive)) {
        bool number = false;
        machine = QFileInfo(path).dir().dirName().toLongLong(&number);
        if (!number)
            machine = 0;
    }
    progress.ProgressLine(StampedLine(Message("Msg206", "开始读取记录...")));

    TQuery &q = DM->Qry;
    q.close();
    q.setSql(QStringLiteral("select ClientNumber from FingerClient where Clientid=:Clientid"));
    q.setParam(QStringLiteral("Clientid"), machine);
    // The machine's ClientNumber when FingerClient has a row for it, else the folder's number
    // itself. InsertUDiskRecord reads this global for each record, so it has to be set before
    // StoreEach runs.
    UDiskMachineNumber = (q.open() && !q.isEmpty()) ? q.fieldByName(QStringLiteral("ClientNumber")).asLargeInt() : machine;
    q.close();

    UDiskFault fault;
    QString error;
    const std::optional<QByteArray> bytes = ReadDiskFile(path, UDiskFileLayout::Records, fault, error);
    const auto file = bytes ? ParseUDiskRecordFile(*bytes, &fault) : std::nullopt;
    if (!file) {
        ReportRefusedFile(path, fault, error, progress);
        return std::nullopt;
    }
    // Bytes left over at the end are reported but do not refuse the file; its parsed records are
    // still stored.
    if (file->strayBytes > 0)
        progress.ProgressLine(
            FormatText(Message("StrayBytes", "文件末尾有 %d 个多余的字节，未读取"), {QString::number(file->strayBytes)}));
    const TImportCounts counts = StoreEach(
        file->records, progress, [&progress](const UDiskAttRecord &record) { return InsertUDiskRecord(record, progress); });
    return LogTotals(counts, progress, "Msg208", "考勤记录总数：%d ；读取成功：%d");
}

UDiskEntry InsertUDiskRecord(const UDiskAttRecord &record, OperatorInterface &progress)
{
    const QString id = QString::number(record.Userid);
    const QString when = record.CheckTime.toString(TimeFormat); // wall-clock, never through a zone
    if (!UserExists(id)) {
        progress.ProgressLine(Message("Msg203", "人员编号不存在") + ' ' + id + ' ' + when);
        return UDiskEntry::Passed;
    }
    CheckinRow row;
    row.Userid = id;
    row.CheckTime = when;
    // Status carries two things: values from 128 up set OpenDoorFlag, and what remains is the
    // check type. 130 gives the flag and type 2; 2 gives type 2 without the flag.
    row.OpenDoorFlag = record.Status >= 128;
    row.CheckType = record.Status >= 128 ? record.Status - 128 : record.Status;
    row.Sensorid = UDiskMachineNumber;
    row.WorkType = static_cast<int>(record.WorkCode);
    row.AttFlag = record.Verify;
    // Held in tenths: 366 becomes the text 36.6 and then the double nearest to it. Zero stays
    // zero.
    row.Temperature = record.Temperature != 0 ? QString::number(record.Temperature / 10.0, 'f', 1).toDouble() : 0.0;
    row.WhyNoOpen = record.WhyNoOpen;
    row.Mask = record.Mask;
    switch (StoreCheckin(row)) {
    case CheckinStoreResult::Stored: return UDiskEntry::Stored;
    case CheckinStoreResult::Duplicate:
        progress.ProgressLine(Message("Msg204", "重复记录：") + ' ' + id + ' ' + when);
        return UDiskEntry::Passed;
    case CheckinStoreResult::Failed: break;
    }
    // The database takes no rows (a full disk, another writer's lock): the rest of the file would fare
    // no better. The file stays on the disk and can be read again; its stored records come as repeats.
    progress.ProgressLine(FormatText(Message("RecordStoreFailed", "数据库未能保存考勤记录：%s"), {LastCheckinStoreError()}));
    return UDiskEntry::Refused;
}

// The public imports only fix the layout; nothing here checks that the file's name fits it, so the
// caller has to pick the function by file.
std::optional<TImportCounts> ImportUDiskUsersYG5(const QString &path, OperatorInterface &progress)
{
    return ImportUserFile(UDiskUserLayout::Yg5, path, progress);
}

std::optional<TImportCounts> ImportUDiskUsersYG(const QString &path, OperatorInterface &progress)
{
    return ImportUserFile(UDiskUserLayout::Yg, path, progress);
}

std::optional<TImportCounts> ImportUDiskUsers(const QString &path, OperatorInterface &progress)
{
    return ImportUserFile(UDiskUserLayout::Yg2, path, progress);
}

std::optional<TImportCounts> ImportUDiskFingerprints(const QString &path, OperatorInterface &progress)
{
    return ImportTemplateFile(path, false, progress);
}

std::optional<TImportCounts> ImportUDiskFaces(const QString &path, OperatorInterface &progress)
{
    return ImportTemplateFile(path, true, progress);
}

bool SaveUDiskUser(const UDiskUserFields &fields)
{
    const QString id = QString::number(fields.Userid);
    const bool exists = UserExists(id);
    TQuery &q = DM->Qry;
    q.close();
    if (exists) {
        // An empty name from the file leaves the Name column out of the update, so a name already
        // in the database is kept. %1 is either "Name=:Name," or nothing.
        q.setSql(QStringLiteral("update Userinfo set %1Pwd=:Pwd,Cardnum=:Cardnum,MgFlag=:MgFlag,UserFlag=:UserFlag,"
                                "Groupid=:Groupid where Userid=:Userid")
                     .arg(fields.Name.isEmpty() ? QString() : QStringLiteral("Name=:Name,")));
    } else {
        q.setSql(QStringLiteral("insert into Userinfo(Userid,UserCode,Name,Pwd,Cardnum,MgFlag,UserFlag,Groupid) "
                                "values(:Userid,:UserCode,:Name,:Pwd,:Cardnum,:MgFlag,:UserFlag,:Groupid)"));
        // Only a new person gets a UserCode, equal to the id; an update leaves the existing one
        // alone.
        q.setParam(QStringLiteral("UserCode"), id);
    }
    q.setParam(QStringLiteral("Userid"), id);
    // Must match the statement chosen above: Name is bound just when the SQL contains :Name.
    if (!exists || !fields.Name.isEmpty())
        q.setParam(QStringLiteral("Name"), fields.Name);
    q.setParam(QStringLiteral("Pwd"), fields.Password);
    q.setParam(QStringLiteral("Cardnum"), fields.Card > 0 ? QString::number(fields.Card) : QString());
    q.setParam(QStringLiteral("MgFlag"), fields.MgFlag);
    q.setParam(QStringLiteral("UserFlag"), fields.UserFlag);
    q.setParam(QStringLiteral("Groupid"), fields.Groupid);
    return q.execSql();
}

bool SaveUDiskTemplate(const UDiskTemplate &entry)
{
    const QString id = QString::number(entry.Userid);
    // Finger numbers start at 1 in the file and at 0 in the database, so 1 is stored as Fingerid
    // 0. ExportUDiskFingerprints adds the 1 back.
    const int fingerId = entry.FingerNumber - 1;
    TQuery &q = DM->Qry;
    q.close();
    q.setSql(QStringLiteral("select Userid from UserFinger where Userid=:Userid and Fingerid=:Fingerid"));
    q.setParam(QStringLiteral("Userid"), id);
    q.setParam(QStringLiteral("Fingerid"), fingerId);
    // Looking first decides between update and insert, so a second import of a finger replaces its
    // template instead of adding a row. A lookup that fails to open leads to an insert.
    const bool exists = q.open() && !q.isEmpty();
    q.close();
    q.setSql(exists ? QStringLiteral("update UserFinger set FPTemplate=:FPTemplate where Userid=:Userid and Fingerid=:Fingerid")
                    : QStringLiteral("insert into UserFinger(Userid,Fingerid,FPTemplate) values(:Userid,:Fingerid,:FPTemplate)"));
    q.setParam(QStringLiteral("Userid"), id);
    q.setParam(QStringLiteral("Fingerid"), fingerId);
    q.setParam(QStringLiteral("FPTemplate"), entry.Template);
    return q.execSql();
}

// The caller passes an open query with the user columns; it is walked from the first row to the
// end. Returns false when the file cannot be opened or written and when the operator stopped.
bool ExportUDiskUsers(int family, const QString &diskRoot, TQuery &users, OperatorInterface &progress)
{
    const UDiskUserLayout layout = family == 1 ? UDiskUserLayout::Yg5 : family == 2 ? UDiskUserLayout::Yg : UDiskUserLayout::Yg2;
    const QString root = diskRoot.endsWith('/') ? diskRoot : diskRoot + '/';
    // The family picks layout and place together: 1 writes BAK.YG5 in the root, 2 writes YG in the
    // export folder, and other values write BAK.YG2 in the root.
    const QString path = family == 1   ? root + QStringLiteral("BAK.YG5")
                         : family == 2 ? ExportFolderPath(root) + QStringLiteral("YG")
                                       : root + QStringLiteral("BAK.YG2");
    DiskFile file(path);
    if (!file.ok())
        return false;
    progress.SetProgress(0, users.recordCount());
    // These three bytes come before the count in this layout, which is why countAt is 3 for it and
    // 0 for the others.
    if (layout == UDiskUserLayout::Yg)
        file.write(QByteArray::fromHex("a50125"));
    const qsizetype countAt = layout == UDiskUserLayout::Yg ? 3 : 0;
    // Holds the place of the count, which is known only after the loop because some rows are left
    // out.
    file.write(QByteArray(3, '\0'));
    std::uint64_t written = 0;
    bool stopped = false;
    for (users.first(); !users.eof(); users.next()) {
        ProcessMessages();
        if (!BusyFlag) {
            stopped = true;
            break;
        }
        bool number = false;
        // An id that is not a plain number, such as A12, sets number to false; the row is skipped,
        // though progress still moves on.
        const std::uint64_t id = users.fieldByName(QStringLiteral("Userid")).asString().trimmed().toULongLong(&number);
        // An id the five bytes cannot carry would reach the terminal as another employee.
        if (number && id <= MaxWireId) {
            UDiskUserRow row;
            row.Userid = id;
            row.Name = users.fieldByName(QStringLiteral("Name")).asString();
            row.Card = users.fieldByName(QStringLiteral("Cardnum")).asString().trimmed().toULongLong();
            row.MgFlag = users.fieldByName(QStringLiteral("MgFlag")).asInteger();
            row.Password = users.fieldByName(QStringLiteral("Pwd")).asString();
            row.Groupid = users.fieldByName(QStringLiteral("Groupid")).asInteger();
            row.UserFlag = users.fieldByName(QStringLiteral("UserFlag")).asInteger();
            file.write(EncodeUDiskUser(layout, row, FontSet.CodePage));
            ++written;
        }
        progress.StepProgress();
    }
    file.setCount(written, countAt);
    // A stopped export also removes an older file of this name. A run that found no usable row
    // still leaves a file, with count 0.
    if (!file.finish(!stopped))
        return false;
    progress.ProgressLine(StampedLine(Message("Msg199", "人员信息保存到：") + path));
    return true;
}

bool ExportUDiskFingerprints(int family, const QString &diskRoot, OperatorInterface &progress)
{
    // Family 1 takes Fingerid 0 and 1, family 4 the faces under Fingerid 10, and other families 0
    // to 9.
    const QString condition = family == 1   ? QStringLiteral("Fingerid<2")
                              : family == 4 ? QStringLiteral("Fingerid=10")
                                            : QStringLiteral("Fingerid<10");
    TQuery &q = DM->ADOQry;
    q.close();
    q.setSql(QStringLiteral("select Userid,Fingerid,FPTemplate from UserFinger where %1 order by %2,Fingerid")
                 .arg(condition, NumericIdOrder(DM->kind(), QStringLiteral("Userid"))));
    // A failed query or an empty result ends here, before any file on the disk is touched.
    if (!q.open() || q.isEmpty()) {
        q.close();
        return false;
    }
    const QString root = diskRoot.endsWith('/') ? diskRoot : diskRoot + '/';
    const QString mainPath = family == 1   ? root + QStringLiteral("BAK.ZW")
                             : family == 2 ? ExportFolderPath(root) + QStringLiteral("ZW")
                             : family == 3 ? root + QStringLiteral("BAK.ZW2")
                                           : root + QStringLiteral("BAK.FAC");
    DiskFile main(mainPath);
    // Large templates go into a file of their own in the root, also for family 2, whose main file
    // lies in the export folder. Faces have no such file.
    std::unique_ptr<DiskFile> large;
    if (family != 4)
        large = std::make_unique<DiskFile>(root + QStringLiteral("BAK-M.ZW"));
    if (!main.ok() || (large && !large->ok()))
        return false;
    main.write(QByteArray(3, '\0'));
    if (large)
        large->write(QByteArray(3, '\0'));
    std::uint64_t mainCount = 0, largeCount = 0;
    int faceLength = 0;
    bool stopped = false;
    progress.SetProgress(0, q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        ProcessMessages();
        if (!BusyFlag) {
            stopped = true;
            break;
        }
        const QByteArray tpl = q.fieldByName(QStringLiteral("FPTemplate")).asBytes();
        bool number = false;
        const std::uint64_t id = q.fieldByName(QStringLiteral("Userid")).asString().trimmed().toULongLong(&number);
        const int finger = q.fieldByName(QStringLiteral("Fingerid")).asInteger();
        // Rows without a template, with an id that is no number or with one beyond five bytes are
        // left out of files and counts.
        if (!tpl.isEmpty() && number && id <= MaxWireId) {
            QByteArray entry;
            AppendBigEndian(entry, id, 5);
            if (family == 4) {
                const bool known =
                    std::find(std::begin(UDiskFaceLengths), std::end(UDiskFaceLengths), tpl.size()) != std::end(UDiskFaceLengths);
                if (known && faceLength == 0)
                    faceLength = static_cast<int>(tpl.size());
                // A face file carries a count but no length per entry, so the templates in it must
                // be equally long. The first one of a known length decides, and those of another
                // length are left out.
                if (known && tpl.size() == faceLength) {
                    main.write(entry + tpl);
                    ++mainCount;
                }
            } else {
                entry += static_cast<char>(finger + 1);
                // large is never null in this branch, since it is missing only for family 4. The
                // length alone chooses the file, and a template of any other length goes into
                // neither.
                if (tpl.size() == UDiskLargeFingerprintLength) {
                    large->write(entry + tpl);
                    ++largeCount;
                } else if (tpl.size() == UDiskFingerprintLength) {
                    main.write(entry + tpl);
                    ++mainCount;
                }
            }
        }
        progress.StepProgress();
    }
    q.close();
    main.setCount(mainCount, 0);
    // With no entry the file is dropped, and an older one of the same name goes with it.
    main.finish(!stopped && mainCount > 0);
    if (large) {
        large->setCount(largeCount, 0);
        large->finish(largeCount > 0);
    }
    if (stopped)
        return false;
    progress.ProgressLine(StampedLine(Message("Msg200", "指纹信息保存到：") + mainPath));
    return true;
}
