#pragma once
// Step 2 of the set-up wizard: the database of the installation. The operator keeps the embedded file
// (DB/Stellanox.db, created at the current schema when it is missing), picks another database file,
// picks an existing PostgreSQL database, or has the step create a new one and fill it from
// sql/createdb.sql. The data module's connection stays open on the database opened last; the host
// upgrades it before the departments step.
//
// On Next the step stores the connection string (scrambled) as [System] DBConnection and writes the
// company profile of step 1 as the BasePara row. When the chosen database held a BasePara row when
// it was opened, and it is not the database an earlier Next of this step stored, that row is left as
// it is and the wizard is asked to end: the program then starts on that database.
#include "core/db/dbkind.h"
#include "core/operatorinterface.h"
#include "settings/wizard/guidemode.h"

#include <QStringList>
#include <functional>

class TDM;

// The key=value connection string of a PostgreSQL database. server is "host" or "host:port".
QString ServerDatabaseConnectionString(const QString &server, const QString &user, const QString &password,
                                       const QString &database);
// The key=value connection string of a database file.
QString FileConnectionString(const QString &path);

class TFrmDataSet : public TFrmGuideMode
{
public:
    // The database the server listing connects to: every PostgreSQL server has it.
    static inline const QString ServerMaintenanceDatabase = QStringLiteral("postgres");

    TFrmDataSet(TDM &dm, OperatorInterface &op, const TWizardContext &context);

    // The default file made the chosen database again; Next refused ("Msg222") until one is open.
    void inReturn() override;
    void outReturn() override;

    // The page's inputs.
    QString filePath;                             // edtDB_1: the database file
    QString server = QStringLiteral("localhost"); // host or host:port
    QString user = QStringLiteral("postgres");
    QString password;
    QStringList databases; // cbb1: the server's databases, as the last listing gave them

    // rb1 / rb2: which group of inputs is in use. Neither the connection nor the chosen database
    // change.
    void SelectDatabaseKind(bool file);
    bool fileKind() const { return m_fileKind; }

    // Opens the file of filePath as the chosen database. A missing default file is created at the
    // current schema; any other missing file, or a file that is no database of this system, is
    // refused ("Msg223").
    bool OpenFileDatabase();
    // The browse result: filePath := path, then OpenFileDatabase.
    bool ChooseFile(const QString &path);

    // Connects to the server and fills databases. An empty server is "localhost"; an empty user ends
    // the listing silently. False when the server could not be reached (its message was shown).
    bool ListServerDatabases();
    // An existing server database chosen from the list: opened, and made the chosen database when it
    // is a database of this system ("Msg223" otherwise).
    bool ChooseServerDatabase(const QString &name);
    // A new server database of that name, exactly as typed, filled from the creation script;
    // batchesRun is told the number of batches run after each one. A name the list holds (in any
    // letter case) is refused with "Msg224".
    bool CreateServerDatabase(const QString &name, const std::function<void(int)> &batchesRun = {});

    // The connection string of the database opened last, and the one the last Next stored.
    QString dbstr() const { return m_dbstr; }
    QString outstr() const { return m_outstr; }
    // Whether the chosen database held a BasePara row when it was opened.
    bool chosenHeldData() const { return m_chosenHeldData; }
    // The kind of the chosen database (the underlined radio button); None until one is chosen.
    DbKind chosenKind() const { return DatabaseKind(m_dbstr); }

private:
    bool openChosen(const QString &connectionString);
    bool connectServer();
    void tellNotOurs();
    void tellConnectionError();

    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    QString m_dbstr;
    QString m_outstr;
    bool m_chosenHeldData = false;
    bool m_fileKind = true;
};
