#include "attendance/maintenance/databasecommands.h"
#include "attendance/records/filechoice.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/db/maintenance.h"
#include "core/db/restore.h"
#include "core/language.h"
#include "core/progress.h"
#include "devicecomm/devicestate.h"
#include "platform/appdir.h"
#include "core/login/pageaction.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// The backup's run shown through the operator interface's progress window.
class OperatorBackupProgress : public BackupProgress
{
public:
    OperatorBackupProgress(OperatorInterface &op, QString title) : m_op(op), m_title(std::move(title)) {}
    ~OperatorBackupProgress() override
    {
        // A run that ended early (the database is today's backup itself) leaves the window with its
        // title line only, ready to be closed.
        if (m_begun && !m_ended)
            m_op.EndProgress();
    }

    void start() override
    {
        m_begun = true;
        // A backup is not interrupted by the operator: Stop stays off from its start to its end.
        m_op.BeginProgress(m_title, 10, ProgressStop::Withheld);
        m_op.ProgressLabel(m_title);
        m_op.ProgressLine(StampedLine(m_title + QStringLiteral("...")));
    }
    void logLine(const QString &line) override { m_op.ProgressLine(line); }
    void gauge(int position, int maximum) override { m_op.SetProgress(position, maximum); }
    void information(const QString &text) override { m_op.Inform(MsgBoxCaption, text, InfoPicture::Failure); }
    void finish(const QString &statusText, bool) override
    {
        // The status goes to the label only: the log ends with the line that says where the copy went.
        m_ended = true;
        m_op.ProgressLabel(statusText);
        m_op.EndProgress();
    }

private:
    OperatorInterface &m_op;
    QString m_title;
    bool m_begun = false, m_ended = false;
};

// The names a refused backup is told by, a line of at most about a hundred characters each: the box is
// as wide as its longest line and must fit on the screen. A list longer than twenty lines ends in
// "..."; err.log keeps all of it.
QString NameLines(const QStringList &names)
{
    constexpr qsizetype LineLength = 100;
    constexpr int MostLines = 20;
    QStringList lines{QString()};
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[i] + (i + 1 < names.size() ? QStringLiteral(",") : QString());
        if (!lines.last().isEmpty() && lines.last().size() + 1 + name.size() > LineLength) {
            if (lines.size() == MostLines) {
                lines.last() += QStringLiteral(" ...");
                break;
            }
            lines << QString();
        }
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + name;
    }
    return lines.join(QLatin1Char('\n'));
}

QString BackupTitle()
{
    // The button's caption may run over two lines; the title is one.
    QString title = RibbonCaption(MaintenanceItem::Backup);
    const qsizetype at = title.indexOf(QLatin1Char('\n'));
    if (at >= 0) {
        const bool carriageReturn = at > 0 && title.at(at - 1) == QLatin1Char('\r');
        title.remove(carriageReturn ? at - 1 : at, carriageReturn ? 2 : 1);
    }
    return title;
}

} // namespace

TDatabaseCommands::TDatabaseCommands(TDM &dm, OperatorInterface &op, const TLoginUser &user)
    : m_dm(dm), m_op(op), m_user(user), m_startFolder(AppDir() + QStringLiteral("DB"))
{
}

bool TDatabaseCommands::Backup()
{
    if (!MayRunPageAction(MaintenanceItem::Backup, m_user, m_op))
        return false;
    OperatorBackupProgress progress(m_op, BackupTitle());
    return BackupDatabase(false, &progress);
}

TRestoreOutcome TDatabaseCommands::Restore()
{
    if (!MayRunPageAction(MaintenanceItem::Restore, m_user, m_op))
        return TRestoreOutcome::Refused;
    if (!m_dm.connected())
        return TRestoreOutcome::Nothing;
    const bool server = m_dm.kind() == DbKind::PostgreSQL;
    if (server) {
        // The server reads the archive's objects from this computer's pg_restore: a server elsewhere is
        // refused before the operator chooses anything. The log names both computers.
        OperatorBackupProgress log(m_op, QString());
        if (!IsLocalSqlServer(&log)) {
            m_op.Inform(MsgBoxCaption, MessageSectionText("Msg233", "此功能要求软件安装在sql服务器"), InfoPicture::Failure);
            return TRestoreOutcome::Refused;
        }
    }
    const QString filter = server ? ResourceText("Opendialog1.Filter5", "Sql Server 数据库|*.dat")
                                  : ResourceText("Opendialog1.Filter4", "SQLite 数据库 （*.db）|*.db");
    const QString chosen = m_op.ChooseOpenFile(QString(), QtFileFilter(filter), m_startFolder);
    if (chosen.isEmpty())
        return TRestoreOutcome::Nothing;

    m_op.SetBusy(true);
    QString error;
    const RestoreResult result =
        server ? RestoreServerDatabase(m_dm, chosen, &error) : RestoreSqliteDatabase(m_dm, chosen, &error);
    m_op.SetBusy(false);
    switch (result) {
    case RestoreResult::SameFile: return TRestoreOutcome::Nothing;
    case RestoreResult::Restored:
        m_op.Inform(MsgBoxCaption, ResourceText("RestoreDBProcess2", "恢复数据库完成，需要重新启动软件！"),
                    InfoPicture::Information);
        return TRestoreOutcome::ProgramMustEnd;
    case RestoreResult::Incomplete:
    case RestoreResult::Foreign:
    case RestoreResult::NotABackup:
    case RestoreResult::Failed: break;
    }
    // The operator sees the plain failure, and what a backup of another schema lacks (names of tables
    // and columns) or holds that the program does not make (its triggers, views ...), the names on
    // lines of their own; why it failed goes to err.log.
    QString text = ResourceText("RestoreDBProcess3", "恢复数据库失败！");
    if (result == RestoreResult::Incomplete || result == RestoreResult::Foreign) {
        const QString names = QLatin1Char('\n') + NameLines(error.split(QStringLiteral(", ")));
        const bool lacking = result == RestoreResult::Incomplete;
        text += QLatin1Char('\n')
                + FormatText(
                    lacking ? ResourceText("RestoreBackupIncomplete", "所选文件不是本软件数据库的完整备份，没有恢复；它缺少：%s")
                            : ResourceText("RestoreBackupForeign", "所选文件含有本软件数据库没有的对象，没有恢复：%s"),
                    {names});
        error = (lacking ? QStringLiteral("the file lacks ") : QStringLiteral("the file holds what the program does not make: "))
                + error;
    }
    WriteErrorLog(QStringLiteral("RestoreDataBase"), error);
    m_op.Inform(MsgBoxCaption, text, InfoPicture::Failure);
    m_startFolder.clear();
    return TRestoreOutcome::Failed;
}

bool TDatabaseCommands::StartMigrationTool(qint64 *pid)
{
    if (!MayRunPageAction(MaintenanceItem::Migration, m_user, m_op))
        return false;
    const QString program = AppDir() + QStringLiteral("Cirrolift");
    if (!QFileInfo(program).isFile()) {
        m_op.Inform(MsgBoxCaption, ResourceText("LackFile", "缺少文件：") + program, InfoPicture::Failure);
        return false;
    }
    // The tool reads Att.ini and the database by itself: it gets no arguments, and no shell sees it.
    if (!QProcess::startDetached(program, {}, AppDir(), pid)) {
        m_op.Inform(MsgBoxCaption, ResourceText("ProgramStartError", "无法启动程序：") + program, InfoPicture::Failure);
        return false;
    }
    return true;
}
