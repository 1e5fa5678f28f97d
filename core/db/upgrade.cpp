/*
 * Brings a connected database up to the current schema and runs SQL scripts found in the program's
 * UpSql folder. UpgradeDatabase asks the database itself, through probes, which tables, columns
 * and views still have to be made, so a repeated call finds most steps done. The helpers share the
 * one query DM->Qry, so a result must be read out before another helper is called. The order
 * counts: version and backup come before the probed additions, a table's new columns before the
 * view that is checked after them, and the indexes last.
 */
#include "core/db/upgrade.h"

#include "core/db/datamodule.h"
#include "core/db/maintenance.h"
#include "core/db/operatorpassword.h"
#include "core/db/schema.h"
#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>

namespace {

// The data module's single query. Each use closes the result before it, so no caller may go on
// reading rows across a call to another helper. DM must be set.
TQuery &Q()
{
    return DM->Qry;
}

// Runs one statement that returns no rows. On false the caller has to read Q().lastError() before
// it uses the query again, as RunSqlBatches does.
bool Run(const QString &sql)
{
    Q().close();
    Q().setSql(sql);
    return Q().execSql();
}

// Several statements as one step: all or none.
bool RunAll(const QStringList &statements)
{
    // PostgreSQL and SQLite both roll back table changes too, so when the third of four statements
    // fails, a table made by the first is gone again. A failed commit also counts as a failure.
    QSqlDatabase db = DM->database();
    db.transaction();
    for (const QString &sql : statements) {
        if (!Run(sql)) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// A probe selects no rows, so it costs nothing on large tables; failing means the column or table is missing.
bool Probe(const QString &table, const QString &column = QStringLiteral("*"))
{
    // On PostgreSQL a failed statement makes an open transaction unusable, so a probe must not run
    // inside one.
    Q().close();
    Q().setSql(QStringLiteral("select %1 from %2 where 1=0").arg(column, table));
    const bool exists = Q().open();
    Q().close();
    return exists;
}

// The text depends on the language in use. The insert and the later look-up of the root both take
// it from here, so they agree within one run; a later change of language does not rename the
// stored row.
QString RootGroupName()
{
    return TranslateText(QStringLiteral("FrmMain"), QStringLiteral("cxTreeview2.Items[0].Text"),
                         QStringLiteral("All Device Group"));
}

bool InsertRootGroup()
{
    // Parent 0 marks the top of the tree. The name is bound as a parameter, so a quote in a
    // translation cannot break the statement.
    Q().close();
    Q().setSql(QStringLiteral("insert into DeviceGroup(devicegroupname,supdevicegroupid) values(:name,0)"));
    Q().setParam(QStringLiteral("name"), RootGroupName());
    return Q().execSql();
}

bool CreateTable(const QString &name)
{
    // The name must be one the schema knows: the pointer is used without a test.
    return RunAll(CreateTableSql(*SchemaTable(name), DM->kind()));
}

// All columns go in or none. That lets UpgradeDatabase probe one column of a group, such as
// devicesn, and conclude the same for the other eleven.
bool AddColumns(const QString &table, const QStringList &columns)
{
    return RunAll(AddColumnsSql(table, columns, DM->kind()));
}

// The two statements are run apart, not through RunAll, because the drop fails when the view does
// not exist yet and the create must still follow.
void ReplaceView(const QString &name)
{
    Run(QStringLiteral("drop view ") + name);
    Run(CreateViewSql(*SchemaView(name), DM->kind()));
}

// Holidays got a key of their own later, so that one of two equal rows can be changed or deleted.
// PostgreSQL adds the identity column in place and numbers the rows; SQLite cannot add a key column, so
// the rows are copied into a table that has it.
bool AddHolidayKey()
{
    if (DM->kind() == DbKind::PostgreSQL)
        return AddColumns(QStringLiteral("Holiday"), {QStringLiteral("Holidayid")});
    // The table is built under a temporary name, filled, and takes over the old name only after
    // the old table is dropped. The first statement must be the create table, since only that one
    // is renamed here.
    QStringList steps = CreateTableSql(*SchemaTable(QStringLiteral("Holiday")), DM->kind());
    steps[0].replace(QStringLiteral("create table Holiday "), QStringLiteral("create table Holiday_keyed "));
    // The key is left out of the column list, so SQLite numbers the rows itself; the order by
    // rowid makes the new keys follow the old row order.
    steps << QStringLiteral("insert into Holiday_keyed (Name, BDate, Days) select Name, BDate, Days from Holiday order by rowid")
          << QStringLiteral("drop table Holiday") << QStringLiteral("alter table Holiday_keyed rename to Holiday");
    return RunAll(steps);
}

// A database without any of our tables gets the whole current schema and its parameter row.
bool CreateNewDatabase()
{
    if (!RunAll(CreateSchemaSql(DM->kind())))
        return false;
    Q().close();
    // The row starts at version 2, so UpgradeDatabase makes no backup of a database it has just
    // created. The three values of 24 are the same as those an older database gets with its leave
    // columns.
    Q().setSql(QStringLiteral("insert into BasePara(Company,databasever,gw_leave1,gr_leave2,gh_leave3) "
                              "values(:company,2,24,24,24)"));
    Q().setParam(QStringLiteral("company"),
                 TranslateText(QStringLiteral("Resource"), QStringLiteral("Company"), QStringLiteral("总公司")));
    return Q().execSql();
}

// Version 1 widened the employee-id columns; in a SQLite file column sizes are not enforced.
void WidenUserIdColumns()
{
    if (DM->kind() != DbKind::PostgreSQL)
        return;
    Run(QStringLiteral("alter table fingerclient alter column ipaddress type varchar(255)"));
    // Each table is altered by a statement of its own, so one that fails does not hold up the
    // others. Type and not-null change together within a table.
    for (const char *table : {"checkinout", "checklog", "userautoclass", "userfinger", "userinfo", "userleave", "userpower",
                              "usershift", "usertempshift"})
        Run(QStringLiteral("alter table %1 alter column userid type varchar(20), alter column userid set not null")
                .arg(QLatin1String(table)));
    for (const char *table : {"z_memabnor", "z_memrecord", "z_memuclass"})
        Run(QStringLiteral("alter table %1 alter column uid type varchar(20), alter column uid set not null")
                .arg(QLatin1String(table)));
}

// The texts the schema keeps whole (long text) had widths on an older server database: a saved result
// of the statistics longer than its column failed the save. SQLite never enforced the widths.
void WidenLongTextColumns()
{
    if (DM->kind() != DbKind::PostgreSQL)
        return;
    Q().close();
    Q().setSql(QStringLiteral("select table_name, column_name from information_schema.columns "
                              "where table_schema = current_schema() and data_type = 'character varying'"));
    // The changes are collected first and run after the loop, because Run would close the result
    // being read. Grouping by table gives one statement for each: two columns a and b become
    // "alter column a type text, alter column b type text". A converted column is no longer
    // 'character varying', so the next run does not select it.
    QMap<QString, QStringList> narrow;
    if (Q().open()) {
        for (Q().first(); !Q().eof(); Q().next()) {
            const TableDef *table = SchemaTable(Q().fieldByName(QStringLiteral("table_name")).asString());
            const ColumnDef *column = table ? table->column(Q().fieldByName(QStringLiteral("column_name")).asString()) : nullptr;
            if (column && column->type == ColumnType::LongText)
                narrow[table->name] << QStringLiteral("alter column %1 type text").arg(column->name);
        }
    }
    Q().close();
    for (auto it = narrow.cbegin(); it != narrow.cend(); ++it)
        Run(QStringLiteral("alter table %1 %2").arg(it.key(), it.value().join(QStringLiteral(", "))));
}

// The indexes of the queries' filters (a day of check-ins, the purge of old logs) came after the
// tables; each is made where it is missing, which once it exists is a catalogue look-up.
void AddMissingIndexes()
{
    for (const TableDef &table : SchemaTables())
        for (const KeyDef &key : table.keys)
            if (key.kind == KeyKind::Index)
                Run(CreateIndexSql(table, key));
}

// An unreadable or empty parameter table counts as version 0.
int ReadVersion()
{
    Q().close();
    Q().setSql(QStringLiteral("select databasever from basepara"));
    const int version = Q().open() && !Q().isEmpty() ? Q().fieldByName(QStringLiteral("databasever")).asInteger() : 0;
    Q().close();
    return version;
}

// The count of rows of a table, -1 when it cannot be read.
int CountRows(const QString &table)
{
    Q().close();
    Q().setSql(QStringLiteral("select count(*) as n from ") + table);
    const int n = Q().open() ? Q().fieldByName(QStringLiteral("n")).asInteger() : -1;
    Q().close();
    return n;
}

// The first operator group and operator of a new installation. They are created only while their
// tables are empty, so a renamed or deleted "Admin" never comes back.
bool EnsureDefaultOperator(QString *error)
{
    // The -1 of CountRows keeps an unreadable table apart from an empty one, so a read error never
    // leads to an insert.
    const int groups = CountRows(QStringLiteral("OPGroup"));
    if (groups < 0) {
        *error = Q().lastError();
        return false;
    }
    // Stays -1 until a group is known; the operator is only created with a group to belong to.
    int groupId = -1;
    if (groups == 0) {
        QStringList columns, values;
        for (int i = 1; i <= 14; ++i) {
            columns << QStringLiteral("OPGroupPower%1").arg(i);
            values << QStringLiteral("2047");
        }
        Q().close();
        // "returning" makes the insert answer with the new id, which is why it is opened like a
        // select instead of executed.
        Q().setSql(QStringLiteral("insert into OPGroup(OPGroupName,%1) values(:name,%2) returning OPGroupID")
                       .arg(columns.join(','), values.join(',')));
        Q().setParam(QStringLiteral("name"), QStringLiteral("Admin"));
        if (Q().open() && !Q().isEmpty())
            groupId = Q().fieldByName(QStringLiteral("OPGroupID")).asInteger();
        Q().close();
    }
    const int operators = CountRows(QStringLiteral("OPInfo"));
    if (operators < 0) {
        *error = Q().lastError();
        return false;
    }
    if (operators == 0) {
        if (groupId < 0) {
            Q().close();
            // Groups exist but no operator does: the lowest group id is taken, so of groups 3 and
            // 5 the operator joins 3. min() over an empty table still gives one row holding null,
            // hence the test for null and not for an empty result.
            Q().setSql(QStringLiteral("select min(OPGroupID) as id from OPGroup"));
            if (Q().open() && !Q().fieldByName(QStringLiteral("id")).isNull())
                groupId = Q().fieldByName(QStringLiteral("id")).asInteger();
            Q().close();
        }
        if (groupId >= 0) {
            Q().close();
            Q().setSql(QStringLiteral("insert into OPInfo(OPName,OPPwd,OPGroupID) values(:name,:pwd,:groupid)"));
            Q().setParam(QStringLiteral("name"), QStringLiteral("Admin"));
            Q().setParam(QStringLiteral("pwd"), HashOperatorPassword(InitialOperatorPassword()));
            Q().setParam(QStringLiteral("groupid"), groupId);
            Q().execSql();
        }
    }
    return true;
}

} // namespace

bool UpgradeDatabase(const UpgradeHooks &hooks, QString *error)
{
    // Gives error a target in any case, so the code below can write to it without testing.
    QString ignored;
    if (!error)
        error = &ignored;
    // Must come first, since Q() dereferences DM.
    if (!DM || !DM->connected()) {
        *error = QStringLiteral("no database connection");
        return false;
    }
    // Both tables have to be missing. If either is there, the database is an existing one and goes
    // through the steps below.
    if (!Probe(QStringLiteral("Userinfo")) && !Probe(QStringLiteral("BasePara")))
        CreateNewDatabase();

    int version = 0;
    // A missing databasever column marks a database from before versions were kept: it is widened
    // and becomes version 1. Only a successful backup raises it to 2, so after a failed backup the
    // stored 1 makes the next run try again.
    if (Probe(QStringLiteral("basepara"), QStringLiteral("databasever"))) {
        version = ReadVersion();
    } else {
        WidenUserIdColumns();
        if (AddColumns(QStringLiteral("basepara"), {QStringLiteral("databasever")})) {
            version = 1;
            Run(QStringLiteral("update basepara set databasever=1"));
        }
    }
    if (version < 2 && QuietBackupDatabase())
        Run(QStringLiteral("update basepara set databasever=2"));

    if (!Probe(QStringLiteral("userinfo"), QStringLiteral("accessfrom")))
        AddColumns(QStringLiteral("userinfo"), {QStringLiteral("accessfrom"), QStringLiteral("accessto")});
    if (!Probe(QStringLiteral("d_day")))
        CreateTable(QStringLiteral("d_day"));
    if (!Probe(QStringLiteral("d_month")))
        CreateTable(QStringLiteral("d_month"));
    if (!Probe(QStringLiteral("fingerclient"), QStringLiteral("devicesn")))
        AddColumns(QStringLiteral("fingerclient"),
                   QStringLiteral("devicesn devicefw devicememo usercount recordcount tmpcount cardcount passwordcount "
                                  "linkstatus topflag toptime doorflag")
                       .split(' '));
    // The hook runs only in the call that added the column; later calls find the column and go
    // past it.
    if (!Probe(QStringLiteral("accesstime"), QStringLiteral("accesstimesn"))
        && AddColumns(QStringLiteral("accesstime"), {QStringLiteral("accesstimesn")}) && hooks.rehashAccessTimes)
        hooks.rehashAccessTimes();
    if (!Probe(QStringLiteral("customreport")))
        CreateTable(QStringLiteral("customreport"));

    if (!EnsureDefaultOperator(error))
        return false;

    if (!Probe(QStringLiteral("DeviceGroup"))) {
        if (CreateTable(QStringLiteral("DeviceGroup")))
            InsertRootGroup();
    } else if (!Probe(QStringLiteral("DeviceGroup"), QStringLiteral("supdevicegroupid"))) {
        // An older group table: every existing group becomes a child of the new root.
        if (Run(QStringLiteral("alter table DeviceGroup add supdevicegroupid int")) && InsertRootGroup()) {
            // The database chose the root's id, so it is looked up by name. With old groups 1 and
            // 2 and a root numbered 3, the update gives 1 and 2 the parent 3, while the root keeps
            // 0.
            Q().close();
            Q().setSql(QStringLiteral("select devicegroupid from DeviceGroup where devicegroupname=:name"));
            Q().setParam(QStringLiteral("name"), RootGroupName());
            if (Q().open() && !Q().isEmpty()) {
                const int root = Q().fieldByName(QStringLiteral("devicegroupid")).asInteger();
                Q().close();
                Q().setSql(QStringLiteral("update DeviceGroup set supdevicegroupid=:root where devicegroupid<>:root"));
                Q().setParam(QStringLiteral("root"), root);
                Q().execSql();
            }
            Q().close();
        }
    }
    // Covers a group table that was there but empty. An unreadable table gives -1 and gets no row.
    if (CountRows(QStringLiteral("DeviceGroup")) == 0)
        InsertRootGroup();

    // The update is tied to adding the column, so values set later are not overwritten by another
    // run.
    if (!Probe(QStringLiteral("fingerclient"), QStringLiteral("deviceflag"))
        && AddColumns(QStringLiteral("fingerclient"), {QStringLiteral("deviceflag")}))
        Run(QStringLiteral("update fingerclient set deviceflag=2"));
    if (!Probe(QStringLiteral("fingerclient"), QStringLiteral("timezone")))
        AddColumns(QStringLiteral("fingerclient"), {QStringLiteral("timezone")});
    if (!Probe(QStringLiteral("basepara"), QStringLiteral("gw_leave1"))
        && AddColumns(QStringLiteral("basepara"), QStringLiteral("gw_leave1 gw_leave2 gw_leave3 gr_leave1 gr_leave2 gr_leave3 "
                                                                 "gh_leave1 gh_leave2 gh_leave3")
                                                      .split(' ')))
        Run(QStringLiteral("update basepara set gw_leave1=24,gr_leave2=24,gh_leave3=24"));
    if (!Probe(QStringLiteral("checkinout"), QStringLiteral("temperature")))
        AddColumns(QStringLiteral("checkinout"),
                   {QStringLiteral("temperature"), QStringLiteral("whynoopen"), QStringLiteral("mask")});
    // Adding a column to a table does not extend a view with a fixed column list, so the view is
    // probed by itself, after checkinout has its columns. The probe also fails when the view is
    // missing, and ReplaceView handles both cases.
    if (!Probe(QStringLiteral("v_record"), QStringLiteral("temperature")))
        ReplaceView(QStringLiteral("V_Record"));
    if (!Probe(QStringLiteral("userinfo"), QStringLiteral("admingroupid"))
        && AddColumns(QStringLiteral("userinfo"), {QStringLiteral("admingroupid")})) {
        // Fills the new column from the old flag: mgflag 1 gives group 0 and mgflag 3 gives group
        // 1. Rows with other flags are not touched.
        Run(QStringLiteral("update userinfo set admingroupid=0 where mgflag=1"));
        Run(QStringLiteral("update userinfo set admingroupid=1 where mgflag=3"));
    }
    if (!Probe(QStringLiteral("V_userclient"), QStringLiteral("admingroupid")))
        ReplaceView(QStringLiteral("V_UserClient"));
    if (!Probe(QStringLiteral("holiday"), QStringLiteral("holidayid")))
        AddHolidayKey();
    WidenLongTextColumns();
    // Has to follow the steps above: an index needs its columns, and the SQLite rebuild of Holiday
    // drops the old table together with its indexes.
    AddMissingIndexes();
    Q().close();
    // True does not promise that each addition worked; a column or table still missing is probed
    // and tried again at the next call.
    return true;
}

bool RunSqlBatches(const QString &script, QString *error)
{
    QString batch;
    for (QString line : script.split('\n')) {
        // Without this a "GO" line in a file with Windows line ends would not be recognised. A
        // "GO" followed by a space is still ordinary text.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.toUpper() != QLatin1String("GO")) {
            // Lines need their own spacing: "update t " and "set a=1" run as "update t set a=1",
            // but without the space at the end the words would join.
            batch += line;
            continue;
        }
        // Two "GO" lines in a row give an empty batch, which is passed over. No transaction is
        // opened around the script, so batches that ran before a failing one keep their effect.
        if (!batch.trimmed().isEmpty() && !Run(batch)) {
            if (error)
                *error = Q().lastError();
            Q().close();
            return false;
        }
        batch.clear();
    }
    Q().close();
    return true;
}

void RunUpgradeScripts()
{
    const QString folder = AppDir() + QStringLiteral("UpSql/");
    // Sorted by name, not number, so "10.sql" runs before "2.sql". Subfolders are not entered, so
    // scripts in failed/ are not picked up again.
    const QFileInfoList scripts =
        QDir(folder).entryInfoList({QStringLiteral("*.sql")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &script : scripts) {
        // An empty text means success, so a failure that brings no message of its own is given the
        // word "failed". One failing script does not stop those after it.
        QString failure;
        QFile file(script.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            failure = file.errorString();
        else if (!RunSqlBatches(QString::fromUtf8(file.readAll()), &failure) && failure.isEmpty())
            failure = QStringLiteral("failed");
        file.close();
        if (failure.isEmpty()) {
            QFile::remove(script.absoluteFilePath());
            continue;
        }
        // A failed script is kept for the administrator instead of being lost.
        WriteErrorLog(QStringLiteral("UpSql"), script.fileName() + QStringLiteral(": ") + failure);
        QDir().mkpath(folder + QStringLiteral("failed"));
        const QString moved = folder + QStringLiteral("failed/") + script.fileName();
        // QFile::rename does not overwrite, so an earlier failed script of the same name has to go
        // first.
        QFile::remove(moved);
        if (!QFile::rename(script.absoluteFilePath(), moved))
            QFile::remove(script.absoluteFilePath());
    }
}

bool EnsureMemStatTable()
{
    // The table is created only when the probe fails, so repeated calls cost one query without
    // rows. False means it was missing and could not be made.
    return Probe(QStringLiteral("MemStat")) || CreateTable(QStringLiteral("MemStat"));
}
