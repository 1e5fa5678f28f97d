#pragma once
// The database commands of the data-management tab: the backup, the restore from a backup and the start
// of the cloud migration tool. A restore that succeeded asks its caller to end the program (the main
// window saves its state and exits), so that the next start opens the restored database.
#include "core/operatorrights.h"
#include "core/operatorinterface.h"

#include <QString>

class TDM;

enum class TRestoreOutcome {
    Nothing,        // cancelled, not connected, or the database itself was chosen
    Refused,        // no right, or a server on another computer ("此功能要求软件安装在sql服务器")
    Failed,         // "恢复数据库失败！": the database is as it was and the program goes on with it
    ProgramMustEnd, // "恢复数据库完成，需要重新启动软件！" was shown; the connection is closed
};

class TDatabaseCommands
{
public:
    TDatabaseCommands(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // "备份数据库": the backup with its own progress window and messages. True when a file was written.
    bool Backup();

    // "恢复数据库": on a server, only when it runs on this computer (checked before any dialog); the
    // operator chooses a backup (SQLite: a database file; PostgreSQL: a pg_dump archive), which is
    // checked before anything is replaced.
    TRestoreOutcome Restore();

    // "迁移到云": starts Cirrolift from the program folder, with no arguments and no shell. A missing
    // program is named with "缺少文件：" and its full path. pid, when given, receives the started
    // program's process id.
    bool StartMigrationTool(qint64 *pid = nullptr);

    // Where the restore's open dialog starts: the program's DB folder, nothing after a failed restore.
    QString StartFolder() const { return m_startFolder; }

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    QString m_startFolder;
};
