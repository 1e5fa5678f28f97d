#pragma once
#include <QString>

// What a backup run shows while it works. The progress window implements it; tests and the exit
// path may pass nothing.
class BackupProgress
{
public:
    virtual ~BackupProgress() = default;
    virtual void start() {}
    virtual void logLine(const QString &line) { Q_UNUSED(line) }
    virtual void gauge(int position, int maximum)
    {
        Q_UNUSED(position)
        Q_UNUSED(maximum)
    }
    // The information box of a refused run.
    virtual void information(const QString &text) { Q_UNUSED(text) }
    // The run reached its end with this status text.
    virtual void finish(const QString &statusText, bool atExit)
    {
        Q_UNUSED(statusText)
        Q_UNUSED(atExit)
    }
};

// The backup command (data-management button, and the exit path with atExit). A SQLite database is
// copied into BackUp/<yyyyMMdd>.db, a PostgreSQL database on this computer is dumped into
// BackUp/Sql_<yyyyMMdd>.dat. The copy is written under a temporary name and renamed over the day's file
// only when complete, so a failed run keeps the earlier backup. [System] DataBackDate is written only
// after a backup that succeeded. The run holds BusyFlag from its start, and every way it ends clears the
// flag and finishes the progress. True when a backup file was written.
bool BackupDatabase(bool atExit, BackupProgress *progress = nullptr);

// The one-time backup of the schema upgrade, without any window. True when the copy was written or the
// database is a server database.
bool QuietBackupDatabase();

// The connected PostgreSQL server runs on this computer (local socket or one of this computer's addresses).
// A server elsewhere adds a line naming both computers to the progress log.
bool IsLocalSqlServer(BackupProgress *progress = nullptr);

// Records the latest error of a source in err.log: err, errtime, and the previous errtime as lsttime.
void WriteErrorLog(const QString &source, const QString &message);

// Deletes every file in a folder and its sub-folders; the folders stay. Always true.
bool DeleteFolderTree(const QString &folder);
