#pragma once
#include "core/db/dbkind.h"
#include "core/db/query.h"

#include <QSqlDatabase>
#include <QString>

// The data module: the program's one database connection and the datasets that several parts share.
// One instance, the global DM, lives for the whole run; tests create their own.
class TDM
{
public:
    TDM();
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // Opens the database a connection string names (an empty string: the embedded default file).
    // A SQLite file that is not a database, or a server that refuses the login, leaves the module
    // unconnected and nothing changed on disk; error then holds the "LinkDBError" text and the reason.
    bool openConnection(const QString &connectionString, QString *error = nullptr);
    void closeConnection();
    bool connected() const;
    DbKind kind() const { return m_kind; }
    QString connectionString() const { return m_connectionString; }
    QSqlDatabase database() const;
    // Why the last openConnection failed (the driver's message; it never holds the password).
    QString connectionError() const { return m_connectionError; }
    // A connection that was open and is lost (the server restarted or ended the session) is opened
    // again with the same connection string: by the next action that finds it closed or meets the
    // loss, and by the main window's timer (checkConnection). Each reconnection is written to the
    // error log and counted (the window tells the operator). A statement that met the loss is not run
    // again, except a read. A connection closed on purpose (closeConnection) stays closed.
    // True when the connection is open now.
    bool restoreConnection();
    // After a statement failed: whether the server session is lost (a probe of no cost fails for a
    // reason other than an aborted transaction). A lost one is given up and restoreConnection runs.
    // True when the connection was lost and is open again, so that a read may be run once more.
    bool reconnectedAfterFailure();
    // The timer's look: the session is probed, and a lost one opened again. True when connected.
    bool checkConnection();
    int reconnections() const { return m_reconnections; }
    // Opens a second connection by name to the same database, with the same session settings, for a
    // reader that must keep its result open while other statements run (the caller removes it by name).
    bool openReaderConnection(const QString &name, QString *reason = nullptr) const;
    // Changes with every open and close of the connection (unique among all modules): a reader opened
    // under another value belongs to an earlier connection, perhaps to a file since replaced.
    quint64 connectionSerial() const { return m_connectionSerial; }
    // Why the open database accepts no changes (a read-only file, folder or server); empty when it
    // does. The connection stays open for reading.
    QString writeProblem() const { return m_writeProblem; }

    // General-purpose queries: the caller writes the SQL. Two activities never share one at a time.
    TQuery Qry{this}, Qry2{this}, Qry3{this}, Qry4{this}, ADOQry{this}, QryTemp1{this}, QryPower{this}, QrySearchUser{this},
        qrystat{this}, QryReal{this}, QryTmp{this};

    // Datasets with fixed SQL.
    TQuery QryOP{this}, QryUser{this}, QryDept{this}, Tabholiday{this}, TabClass{this}, TabTime{this}, Tableave{this},
        TabWork{this}, TabProg{this}, TabFree{this};
    TQuery QryClasstime{this}, QryUserClass{this}, QryBClass{this}, Insertcheck{this}, QryRlog{this}, QryOlog{this},
        QryFree{this}, QryStatus{this}, QryMachine{this};
    TQuery QryRecStatus{this}, QryCurrentTime{this}, Qryrecord{this}, QryFingerView{this}, QryDevice{this}, QryReport{this},
        Qryuserpower{this};
    TQuery QryDeviceCard{this}, QryDeviceList{this};

    // In-memory tables.
    TMemTable MemDeviceCard, Mempower, MemDeviceList, MemRec, MemRec2, MemClass, MemTab, MemTabTemp, MemUClass;
    TMemTable MemRecord, MemRecord2, MemAbnor, MemDay, MemDayList, MemDayHour, MemDayList2, MemUser, MemMessage;
    TMemTable MemStat, MemUser_export; // defined by their users before each use

    // Defines the eighteen in-memory tables; run by the constructor.
    void DataModuleCreate();

private:
    void defineFixedDatasets();
    void addLeaveTypeField(TQuery &dataSet);

    QString m_connectionName;
    QString m_connectionString;
    QString m_connectionError;
    QString m_writeProblem;
    DbKind m_kind = DbKind::None;
    quint64 m_connectionSerial = 0;
    bool m_keepOpen = false; // an open connection that is to be restored when lost
    int m_reconnections = 0;
    // The calculations' own query, so that a calculation never replaces what DM.Qry holds.
    TQuery m_calcQuery{this};
    QHash<int, QString> m_leaveClassNames;
};

extern TDM *DM;
