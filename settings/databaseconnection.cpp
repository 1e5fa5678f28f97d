/*
 * Turns a connection string into the boxes of a form, and an edited form into a stored connection
 * setting. Applying goes in a fixed order: required boxes, the operator's right, comparison with
 * the open connection, trial opening, writing, log and message. Each step that fails returns
 * before the next, and the open connection itself is not switched here; the caller acts on
 * endProgram.
 */
#include "settings/databaseconnection.h"

#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"

namespace {
// Two strings that name the same database, whatever their order of keys or a file's relative path.
bool SameDatabase(const QString &a, const QString &b)
{
    TConnectionSettings one = ParseConnectionString(a), other = ParseConnectionString(b);
    if (one.kind == DbKind::SQLite && other.kind == DbKind::SQLite)
        return SqliteFilePath(a) == SqliteFilePath(b);
    return one == other;
}
} // namespace

TDatabaseForm DatabaseFormFor(const QString &connectionString)
{
    const TConnectionSettings settings = ParseConnectionString(connectionString);
    TDatabaseForm form;
    // Any kind other than PostgreSQL shows as the file choice, and the file box is filled for
    // SQLite alone.
    form.server = settings.kind == DbKind::PostgreSQL;
    form.file = settings.kind == DbKind::SQLite ? SqliteFilePath(connectionString) : QString();
    form.provider = settings.provider;
    form.host = settings.server;
    form.user = settings.user;
    form.password = settings.password;
    form.catalog = settings.catalog;
    return form;
}

TDatabaseApplyResult ApplyDatabaseConnection(TDM &current, OperatorInterface &op, const TLoginUser &user, TDatabaseForm &form)
{
    TDatabaseApplyResult result;
    TConnectionSettings settings;
    if (!form.server) {
        if (form.file.isEmpty())
            return result;
        settings.kind = DbKind::SQLite;
        settings.file = form.file;
    } else {
        // Filled in before the user and catalog are tested, so the form shows "." even when the
        // call then does nothing.
        if (form.host.isEmpty())
            form.host = QStringLiteral(".");
        if (form.user.isEmpty() || form.catalog.isEmpty())
            return result;
        settings.kind = DbKind::PostgreSQL;
        settings.provider = form.provider;
        settings.server = form.host;
        settings.user = form.user;
        settings.password = form.password;
        settings.catalog = form.catalog;
    }
    const bool connected = current.connected();
    if (connected && !MayRunPageAction(QStringLiteral("S_DB"), user, op)) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    const QString connectionString = BuildConnectionString(settings);
    // Compared after the right is checked, so an operator without it gets Refused even when the
    // form names the open database.
    if (connected && SameDatabase(connectionString, current.connectionString()))
        return result;

    // Tried on a connection of its own: the database in use stays open and Att.ini unchanged until the
    // new one is known to open.
    bool opens = false;
    {
        // The inner block ends the trial object's life before the setting is written.
        TDM trial;
        opens = trial.openConnection(connectionString);
    }
    if (!opens) {
        op.Inform(MsgBoxCaption, ResourceText("LinkDBError", "数据库连接失败，请重新配置数据库！"), InfoPicture::Failure);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    if (!AttIni().writeString(QStringLiteral("System"), QStringLiteral("DBConnection"),
                              ScrambleText(connectionString, ConnectionStringKey))) {
        // The message names the ini file, since writing it is what failed; endProgram stays false
        // and the program goes on.
        TellDatabaseFailure(op, AttIniPath());
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    if (connected)
        WriteOperatorLog(user.ID, ResourceText("WriteOPLog1", "改变数据库连接"));
    op.Inform(MsgBoxCaption, ResourceText("LinkDB", "数据库设置成功，需要重新登录软件！"), InfoPicture::Information);
    result.outcome = TActionOutcome::Done;
    result.endProgram = true;
    return result;
}
