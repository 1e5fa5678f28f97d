#include "settings/wizard/databasestep.h"
#include "core/db/connectionstring.h"

#include "core/db/datamodule.h"
#include "core/db/schema.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"
#include "core/login/pageaction.h"
#include "settings/wizard/creationscript.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Whether the open database is one of this system's (its BasePara can be read) and holds a row.
enum class BaseParaState { NotOurs, Empty, HoldsRow };

BaseParaState ReadBaseParaState(TDM &dm)
{
    QSqlQuery q(dm.database());
    if (!q.exec(QStringLiteral("select count(*) from BasePara")) || !q.next())
        return BaseParaState::NotOurs;
    return q.value(0).toLongLong() > 0 ? BaseParaState::HoldsRow : BaseParaState::Empty;
}

// A new database file gets the whole current schema at once, or nothing.
bool CreateFileSchema(TDM &dm, QString *error)
{
    QSqlDatabase db = dm.database();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    for (const QString &statement : CreateSchemaSql(DbKind::SQLite)) {
        if (!q.exec(statement)) {
            *error = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

QString QuotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString ServerDatabaseConnectionString(const QString &server, const QString &user, const QString &password,
                                       const QString &database)
{
    TConnectionSettings settings;
    settings.kind = DbKind::PostgreSQL;
    settings.server = server;
    settings.user = user;
    settings.password = password;
    settings.catalog = database;
    return BuildConnectionString(settings);
}

QString FileConnectionString(const QString &path)
{
    TConnectionSettings settings;
    settings.kind = DbKind::SQLite;
    settings.file = path;
    return BuildConnectionString(settings);
}

TFrmDataSet::TFrmDataSet(TDM &dm, OperatorInterface &op, const TWizardContext &context) : m_dm(dm), m_op(op), m_context(context)
{
}

void TFrmDataSet::inReturn()
{
    psr->canNext = false;
    psr->errStr = MessageSectionText("Msg222", "请配置数据库");
    filePath = SqliteFilePath(DefaultConnectionString());
    OpenFileDatabase();
}

void TFrmDataSet::tellNotOurs()
{
    m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg223", "数据库不匹配，重新选择"), InfoPicture::Failure);
}

void TFrmDataSet::tellConnectionError()
{
    m_op.Inform(m_context.WizardCaption, m_dm.connectionError(), InfoPicture::Failure);
}

bool TFrmDataSet::openChosen(const QString &connectionString)
{
    if (!m_dm.openConnection(connectionString)) {
        tellConnectionError();
        return false;
    }
    const BaseParaState state = ReadBaseParaState(m_dm);
    if (state == BaseParaState::NotOurs) {
        tellNotOurs();
        return false;
    }
    // The flag belongs to the database it was read from: no later switch of kind can make Next
    // overwrite a row that was there before the wizard.
    m_dbstr = connectionString;
    m_chosenHeldData = state == BaseParaState::HoldsRow;
    return true;
}

bool TFrmDataSet::OpenFileDatabase()
{
    if (filePath.isEmpty())
        return false;
    const QString path = QFileInfo(filePath).absoluteFilePath();
    const bool isDefault = path == QFileInfo(SqliteFilePath(DefaultConnectionString())).absoluteFilePath();
    const QString connection = isDefault ? DefaultConnectionString() : FileConnectionString(path);
    if (!QFileInfo::exists(path)) {
        // Only the installation's own file is made here; opening any other name would leave an empty
        // file behind that is no database of this system.
        if (!isDefault) {
            tellNotOurs();
            return false;
        }
        if (!m_dm.openConnection(connection)) {
            tellConnectionError();
            return false;
        }
        QString error;
        if (!CreateFileSchema(m_dm, &error)) {
            m_dm.closeConnection();
            QFile::remove(path);
            m_op.Inform(m_context.WizardCaption, error, InfoPicture::Failure);
            return false;
        }
    }
    return openChosen(connection);
}

bool TFrmDataSet::ChooseFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    filePath = path;
    return OpenFileDatabase();
}

void TFrmDataSet::SelectDatabaseKind(bool file)
{
    m_fileKind = file;
    if (psr)
        psr->canExit = false;
}

bool TFrmDataSet::connectServer()
{
    if (server.trimmed().isEmpty())
        server = QStringLiteral("localhost");
    if (user.trimmed().isEmpty())
        return false;
    if (!m_dm.openConnection(
            ServerDatabaseConnectionString(server.trimmed(), user.trimmed(), password, ServerMaintenanceDatabase))) {
        tellConnectionError();
        return false;
    }
    return true;
}

bool TFrmDataSet::ListServerDatabases()
{
    if (!connectServer())
        return false;
    databases.clear();
    QSqlQuery q(m_dm.database());
    if (q.exec(QStringLiteral("select datname from pg_database where datallowconn and not datistemplate order by datname")))
        while (q.next())
            databases << q.value(0).toString();
    return true;
}

bool TFrmDataSet::ChooseServerDatabase(const QString &name)
{
    if (name.isEmpty())
        return false;
    return openChosen(ServerDatabaseConnectionString(server.trimmed(), user.trimmed(), password, name));
}

bool TFrmDataSet::CreateServerDatabase(const QString &name, const std::function<void(int)> &batchesRun)
{
    if (name.trimmed().isEmpty())
        return false;
    if (databases.contains(name, Qt::CaseInsensitive)) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg224", "已有数据库，重新选择"), InfoPicture::Failure);
        return false;
    }
    const QString serverString =
        ServerDatabaseConnectionString(server.trimmed(), user.trimmed(), password, ServerMaintenanceDatabase);
    if (m_dm.connectionString() != serverString || !m_dm.connected()) {
        if (!connectServer())
            return false;
    }
    QString batch;
    QString error;
    bool done = false;
    {
        QSqlQuery create(m_dm.database());
        if (!create.exec(QStringLiteral("create database ") + QuotedIdentifier(name)))
            error = create.lastError().text();
    }
    const QString connection = ServerDatabaseConnectionString(server.trimmed(), user.trimmed(), password, name);
    if (error.isEmpty()) {
        databases << name;
        if (!m_dm.openConnection(connection)) {
            error = m_dm.connectionError();
        } else {
            QFile file(CreationScriptPath());
            if (!file.open(QIODevice::ReadOnly)) {
                error = file.fileName() + QStringLiteral(": ") + file.errorString();
            } else {
                const QStringList batches = CreationScriptBatches(QString::fromUtf8(file.readAll()));
                int run = 0;
                done = true;
                for (const QString &text : batches) {
                    batch = text;
                    QSqlQuery q(m_dm.database());
                    if (!q.exec(text)) {
                        error = q.lastError().text();
                        done = false;
                        break;
                    }
                    ++run;
                    if (batchesRun)
                        batchesRun(run);
                }
            }
        }
    }
    if (!done) {
        m_op.Inform(m_context.WizardCaption, batch, InfoPicture::Failure);
        m_op.Inform(m_context.WizardCaption, error, InfoPicture::Failure);
        return false;
    }
    m_dbstr = connection;
    m_chosenHeldData = false;
    m_op.Inform(m_context.WizardCaption, MessageSectionText("SUCCESS", "SUCCESS"), InfoPicture::Information);
    return true;
}

void TFrmDataSet::outReturn()
{
    if (m_dbstr.isEmpty())
        return;
    // A server listing since the choice moved the connection to the server alone: the row belongs in
    // the chosen database.
    if (!m_dm.connected() || m_dm.connectionString() != m_dbstr) {
        if (!m_dm.openConnection(m_dbstr)) {
            psr->errStr = m_dm.connectionError();
            return;
        }
    }
    // Data the wizard wrote itself (an earlier Next stored this very database) is no reason to end.
    const bool heldData = m_chosenHeldData && m_dbstr != m_outstr;
    if (!heldData) {
        const TRegResult &r = psr->regResult;
        TSettingsTransaction transaction(m_dm);
        QString error;
        const bool stored =
            transaction.begin() && RunStatement(m_dm, QStringLiteral("delete from BasePara where 1=1"), {}, &error)
            && RunStatement(m_dm,
                            QStringLiteral("insert into BasePara(Company,contacts,address,country,telephone,faxnumber,email,"
                                           "website,province) values (:id0,:id1,:id2,:id3,:id4,:id5,:id6,:id7,:id8)"),
                            {{"id0", r.Company},
                             {"id1", r.contacts},
                             {"id2", r.address},
                             {"id3", r.country},
                             {"id4", r.telephone},
                             {"id5", QStringLiteral("")},
                             {"id6", r.email},
                             {"id7", r.website},
                             {"id8", QStringLiteral("")}},
                            &error)
            && transaction.commit(&error);
        if (!stored) {
            psr->errStr = error.isEmpty() ? m_dm.database().lastError().text() : error;
            return;
        }
    }
    m_outstr = m_dbstr;
    AttIni().writeString(QStringLiteral("System"), QStringLiteral("DBConnection"), ScrambleText(m_dbstr, ConnectionStringKey));
    psr->canExit = heldData;
    psr->canNext = true;
}
