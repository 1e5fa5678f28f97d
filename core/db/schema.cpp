/*
 * Keeps the database's description as short text specs, parses them into table and key definitions
 * and renders these, with the views, as DDL for SQLite or PostgreSQL. Columns and Keys do the
 * parsing for BuildTables, whose result is built once and then shared, so pointers from the
 * lookups stay usable while the program runs. New tables and added columns both pass through
 * ColumnSql and so get the same definition. MissingFromSchema holds a catalogue against the same
 * description and excuses what UpgradeAdditions lists. A table or column added to the specs but
 * not listed there therefore makes older databases count as lacking it.
 */
#include "core/db/schema.h"

#include "core/db/fieldtext.h"

#include <QHash>

namespace {

// Column types: auto, i, i16, i64, f, b, sN (text of N characters), t (long text), d (date-time), blob.
// Flags: nn (not null), ci (compared without regard to case), =default.
std::vector<ColumnDef> Columns(const QString &spec)
{
    // The width of a number is part of its key ("i16", "i64"), while the length of a text comes
    // separately in item.size, so "s" stands here without one.
    static const QHash<QString, ColumnType> types = {
        {"auto", ColumnType::AutoId}, {"i", ColumnType::Int},    {"i16", ColumnType::SmallInt}, {"i64", ColumnType::BigInt},
        {"f", ColumnType::Float},     {"b", ColumnType::Bool},   {"s", ColumnType::Text},       {"t", ColumnType::LongText},
        {"d", ColumnType::DateTime},  {"blob", ColumnType::Blob}};
    std::vector<ColumnDef> out;
    for (const FieldSpecItem &item : ParseFieldSpec(spec)) {
        // A mistyped type stops only a build with assertions. Elsewhere value() would return the
        // enumeration's zero value, AutoId.
        Q_ASSERT(types.contains(item.type));
        ColumnDef c;
        c.name = item.name;
        c.type = types.value(item.type);
        c.size = item.size;
        // A flag that matches no branch is passed over silently. A default loses only its equals
        // sign, so "=1.5" is kept as 1.5 and later pasted into the DDL as it stands; a text
        // default would have to bring its own SQL quotes.
        for (const QString &flag : item.flags) {
            if (flag == QLatin1String("nn"))
                c.notNull = true;
            else if (flag == QLatin1String("ci"))
                c.noCase = true;
            else if (flag.startsWith('='))
                c.defaultValue = flag.mid(1);
        }
        out.push_back(c);
    }
    return out;
}

// Keys: "pk|uq|ix name col,col" separated by ";".
std::vector<KeyDef> Keys(const char *spec)
{
    std::vector<KeyDef> out;
    // After simplified() each item must split into exactly three words, so the column list may not
    // contain spaces. In "uq IX_Checkinout Userid,CheckTime,Sensorid; ix IX_Checkinout_CheckTime
    // CheckTime" the blank after the semicolon is trimmed, and the two keys get three columns and
    // one.
    for (const QString &item : QString::fromLatin1(spec).split(';', Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(' ');
        KeyDef k;
        // Whatever is neither "pk" nor "uq" becomes a plain index, a misspelt kind included.
        k.kind = words[0] == QLatin1String("pk")   ? KeyKind::Primary
                 : words[0] == QLatin1String("uq") ? KeyKind::Unique
                                                   : KeyKind::Index;
        k.name = words[1];
        k.columns = words[2].split(',');
        out.push_back(k);
    }
    return out;
}

// The order of the entries is the order in which tables are created and missing ones are reported.
// No foreign keys are declared, so a table may stand before one it refers to. A table with an
// "auto" column gets its primary key from that column, so its Keys must not name another "pk".
std::vector<TableDef> BuildTables()
{
    const QString opGroup = "OPGroupID auto; OPGroupName s50 ci;" + NumberedFieldSpec("OPGroupPower", 1, 14, "i");
    const QString accessGroup = "AccessGroupid i; AccessGroupName s50;" + NumberedFieldSpec("AccessTimeid", 1, 4, "i");
    QString accessTimes = QStringLiteral("AccessTimeid i;");
    // arg() fills both places of %1, so "Mon" gives "MonBeginTime s10; MonEndTime s10;" and the
    // seven days give fourteen columns. The closing semicolon of each round separates it from the
    // next, and the last one from accesstimesn.
    for (const char *day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
        accessTimes += QStringLiteral("%1BeginTime s10; %1EndTime s10;").arg(QLatin1String(day));
    accessTimes += QStringLiteral("accesstimesn s32");
    // By default all work-day overtime is level 1, all rest-day overtime level 2 and all holiday overtime
    // level 3, however the database was made.
    const QString basePara =
        QString("Workdaylong i =480; Twoday i =0; Noclockin b =0; Noclockout b =0; Isovertime b =0; Latetime i =60;"
                "Leavetime i =60; Overtime i =60; WOvertime f =1; HOvertime f =1.5; FOvertime f =2; IsovertimeIn b =0;"
                "OvertimeIn i =60; DeductIn b =0; DeductOut b =0; MinWorkLong i =10; MaxWorkLong i =720; RestDays i =0;"
                "gw_leave1 f =24; gw_leave2 f =0; gw_leave3 f =0; gr_leave1 f =0; gr_leave2 f =24; gr_leave3 f =0;"
                "gh_leave1 f =0; gh_leave2 f =0; gh_leave3 f =24;"
                "Company s100; contacts s50; address s150; country s50; province s50; telephone s50; faxnumber s50;"
                "email s100; website s100; companylogo blob; CustomField t; databasever i =1");

    return {
        {"Userinfo",
         Columns("Userid s20 nn; UserCode s20; Name s50; Sex s10; Pwd s50; Deptid i; Nation s50; Birthday d; EmployDate d;"
                 "Telephone s50; Duty s50; NativePlace s50; IDCard s50; Address s150; Mobile s50; Educated s50; Polity s50;"
                 "Specialty s50; IsAtt b; Isovertime b; Isrest b; Remark s250; MgFlag i16; Cardnum s20; Picture blob;"
                 "UserFlag i; Groupid i; OtherInfo blob; ClassFlag i; admingroupid i =0; accessfrom d; accessto d"),
         Keys("pk PK_Userid Userid")},
        {"Dept", Columns("Deptid auto; DeptName s50; SupDeptid i =0"), {}},
        {"Checkinout",
         Columns("Logid auto; Userid s20 nn; CheckTime d; CheckType i; Sensorid i; WorkType i; AttFlag i; Checked i;"
                 "Exported i; OpenDoorFlag i; temperature f =0; whynoopen i =0; mask i =0"),
         Keys("uq IX_Checkinout Userid,CheckTime,Sensorid; ix IX_Checkinout_CheckTime CheckTime")},
        {"CheckLog",
         Columns("Logid auto; userid s20 nn; Checktime d; Checktype i; Sensorid i; worktype i; attflag i; OPFlag i16;"
                 "Whys s250; OPname s50; DTime d =NOW"),
         Keys("ix IX_Userid userid; ix IX_CheckLog_Checktime Checktime")},
        {"FingerClient",
         Columns("Clientid i; ClientNumber i; ClientName s50; RecStatus i; FloorID i; MachineType i; DeviceType i;"
                 "CommPWD s50; LinkMode i; Baudrate i; IPaddress s255; CommPort i; devicesn s16; devicefw s8;"
                 "devicememo s16; usercount i; recordcount i; tmpcount i; cardcount i; passwordcount i; linkstatus i;"
                 "topflag i; toptime d; doorflag i; deviceflag i =2; timezone s255"),
         {}},
        {"DeviceGroup", Columns("devicegroupid auto; devicegroupname s160 nn; supdevicegroupid i nn"), {}},
        {"UserPower", Columns("Logid auto; Userid s20 nn; ClientNumber i; PowerFlag i"),
         Keys("uq IX_UserPower Userid,ClientNumber")},
        {"UserFinger", Columns("Userid s20 nn; Fingerid i nn; FPTemplate blob"), Keys("pk PK_UserFinger Userid,Fingerid")},
        {"AccessTime", Columns(accessTimes), {}},
        {"AccessGroup", Columns(accessGroup), {}},
        {"Status", Columns("Statusid i; StatusChar s10; StatusText s50"), {}},
        {"Statitems", Columns("Itemname s20; Units i; MinUnit f; SRControl i; Isaddup b; Istimes b; Showas s10"), {}},
        {"BasePara", Columns(basePara), {}},
        {"Schedule", Columns("Schid auto; Schname s50; Cycles i; Units i; IsDefault b"), {}},
        {"SchTime", Columns("Schid i; BeginDay i16; Timeid i"), {}},
        {"TimeTable",
         Columns("Timeid auto; Timename s50; Intime s10; Outtime s10; BIntime s10; EIntime s10; BOuttime s10;"
                 "EOuttime s10; Latetime i; Leavetime i; Workdays f; Longtime i; MustIn b; MustOut b; IsFreeTime b;"
                 "IsOverTime b"),
         {}},
        {"Usershift", Columns("userid s20 nn; Schid i nn; BeginDate s10 nn; EndDate s10 nn"),
         Keys("pk PK_UserShift userid,Schid,BeginDate,EndDate")},
        {"UserAutoClass", Columns("Lsh auto; userid s20 nn; Timeid i"), Keys("uq IX_UserAutoClass userid,Timeid")},
        {"UserTempshift", Columns("Userid s20 nn; Timeid i nn; Workdate s10 nn; Isovertime b"),
         Keys("pk PK_UserTempShift Userid,Timeid,Workdate")},
        {"Holiday", Columns("Holidayid auto; Name s50; BDate d; Days i"), {}},
        {"LeaveClass",
         Columns("Classid auto; Classname s50; ViewColor i; Units i; MinUnit f; SRControl i; ISaddup b; IsTimes b;"
                 "Showas s10; IsLeave b"),
         {}},
        {"UserLeave", Columns("Lsh auto; userid s20 nn; BeginTime d; EndTime d; LeaveClassid i; Whys s250; Checked b"),
         Keys("uq IX_UserLeave userid,BeginTime")},
        {"WorkCode", Columns("Workid i; WorkName s50; Units i; MinUnit f; SRControl i; ISaddup b; IsTimes b"), {}},
        {"DefineField", Columns("Fieldid auto; Fieldname s20; FieldValue s100"), {}},
        {"OPInfo", Columns("OPID auto; OPName s50 ci; OPPwd s250; OPGroupID i"), {}},
        {"OPGroup", Columns(opGroup), {}},
        {"OpDept", Columns("OPid i; Deptid i"), {}},
        {"OpClient", Columns("OPid i; ClientNumber i"), {}},
        {"OPLog", Columns("Logid auto; OPid i; Optime d; OPlog s250"), Keys("ix IX_OPLog_Optime Optime")},
        {"customreport", Columns("reportid auto; reportname s160 nn; reporttype i =2; reportstyle blob"), {}},
        {"d_day", Columns("udate d nn; item1 i =0; item2 i =0; item3 i =0; item4 i =0"), Keys("pk PK_d_day udate")},
        {"d_month", Columns("udate d nn; item i =0"), Keys("pk PK_d_month udate")},
        // The saved results keep their texts whole: the names the operator gives (time slots, states, leave
        // classes) and the program's texts in either language have no width of their own.
        {"Z_MemUClass",
         Columns("uid s20 nn; Ucode t; Udate t; Udept t; Uname t; TimeName t; OnTime t; OffTime t;"
                 "SOntime t; EOntime t; SOfftime t; EOfftime t; LateTime i; EarlyTime i; OnFlag b; OffFlag b;"
                 "Workday f; WorkLong i; AOntime t; AOfftime t; TLate t; TEarly t; TAdd t; IsNoIn b; IsNoOut b;"
                 "IsNowork b; IsFreeTime b; IsOverTime b; Memo t; MemoTime t; AbnorFlag i; AOntime2 t;"
                 "AOfftime2 t; UWorktime t; UWorkname t; AWorktime t; Checked b"),
         Keys("uq IX_Z_MemUClass uid,Udate,TimeName")},
        {"Z_MemRecord",
         Columns("uid s20 nn; Ucode t; Checktime t; Udept t; Uname t; Utype i; Utypename t; Sensorid i;"
                 "Timename t; Disposeplan t; Errorshow t; Checked b; UAttFlag i; UAttFlagName t; UWorktype i;"
                 "ULogid t"),
         Keys("uq IX_Z_MemRecord uid,Checktime")},
        {"Z_MemAbnor",
         Columns("uid s20 nn; Ucode t; Udept t; Uname t; Begintime t; Endtime t; Abnorshow t; Timelong t;"
                 "Workday f; Worklong t; Remark t"),
         Keys("uq IX_Z_MemAbnor uid,Begintime")},
        {"OutProg", Columns("Progid auto; Progname s50; Progpath s250"), {}},
    };
}

// Kept out of SchemaTables(), so neither the creation of a new database nor the check for missing
// parts touches it; only SchemaTable() finds it. The figures are not null with default 0, so a row
// inserted with just its Userid starts at zero and can be added to without a test for null.
const TableDef &MemStatTable()
{
    static const TableDef table{
        "MemStat",
        Columns("Lsh auto; Userid s20 nn; Udept s50; Uname s50; Normal f nn =0; Actual f nn =0; Latetime f nn =0;"
                "Earlytime f nn =0; Absenttime f nn =0; Overtime f nn =0; Noin i nn =0; Noout i nn =0;"
                "Awaytime f nn =0; BLeave f nn =0; Leave f nn =0; Freeovertime f nn =0; Worktime f nn =0;"
                "Attrate f nn =0"),
        {}};
    return table;
}

QString Joined(const QStringList &columns)
{
    return columns.join(QLatin1Char(','));
}

} // namespace

// Case is ignored because the spelling varies within the schema itself: V_UserClient reads
// u.CardNum where Userinfo declares Cardnum. The pointer leads into this table's own vector and is
// null for an unknown name.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<TableDef> &SchemaTables()
{
    // Built on the first call and never changed afterwards. Callers keep references and pointers
    // into this vector, so it must not be altered at run time.
    static const std::vector<TableDef> tables = BuildTables();
    return tables;
}

// The kind of the key is not looked at: a unique key passed here would become an index that lets
// duplicates in. CreateTableSql hands over plain index keys only.
QString CreateIndexSql(const TableDef &table, const KeyDef &key)
{
    return QStringLiteral("create index if not exists %1 on %2 (%3)").arg(key.name, table.name, Joined(key.columns));
}

const TableDef *SchemaTable(const QString &name)
{
    for (const TableDef &t : SchemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    // MemStat is tried last, since it is not among the tables searched above.
    if (MemStatTable().name.compare(name, Qt::CaseInsensitive) == 0)
        return &MemStatTable();
    return nullptr;
}

// One list serves tables, views and indexes. An entry without columns stands for the whole object,
// one with columns for just those columns of a table that exists. DeviceGroup needs both: an older
// database may lack the table, or have it without supdevicegroupid. V_Class is not listed, so a
// database without that view is reported as lacking it.
const std::vector<SchemaAddition> &UpgradeAdditions()
{
    // Splits at every single blank and keeps empty parts, so the names must be exactly one blank
    // apart. Where a list runs over two literals, the first has to end with a blank, or two names
    // would merge into one.
    const auto columns = [](const char *names) { return QString::fromLatin1(names).split(' '); };
    static const std::vector<SchemaAddition> additions = {
        {"BasePara", columns("databasever gw_leave1 gw_leave2 gw_leave3 gr_leave1 gr_leave2 gr_leave3 gh_leave1 gh_leave2 "
                             "gh_leave3")},
        {"Userinfo", columns("accessfrom accessto admingroupid")},
        {"FingerClient", columns("devicesn devicefw devicememo usercount recordcount tmpcount cardcount passwordcount "
                                 "linkstatus topflag toptime doorflag deviceflag timezone")},
        {"AccessTime", columns("accesstimesn")},
        {"DeviceGroup", columns("supdevicegroupid")},
        {"Checkinout", columns("temperature whynoopen mask")},
        {"Holiday", columns("Holidayid")},
        {"d_day", {}},
        {"d_month", {}},
        {"customreport", {}},
        {"DeviceGroup", {}},
        {"V_Record", {}},
        {"V_UserClient", {}},
        {"IX_Checkinout_CheckTime", {}},
        {"IX_CheckLog_Checktime", {}},
        {"IX_OPLog_Optime", {}},
    };
    return additions;
}

// Looks names up in lower case, as the catalogue holds them, but reports them in the schema's
// spelling. A Checkinout without mask passes because the upgrade adds it; one without CheckTime
// yields "Checkinout.CheckTime". Indexes are not checked, since the catalogue does not carry them.
QStringList MissingFromSchema(const DatabaseCatalogue &database)
{
    // An empty column asks about the whole object and matches only an entry without columns; a
    // column name matches only an entry that lists it. The two questions must stay apart, or an
    // entry for some columns would excuse the absence of the whole table.
    const auto added = [](const QString &name, const QString &column) {
        for (const SchemaAddition &a : UpgradeAdditions())
            if (a.name.compare(name, Qt::CaseInsensitive) == 0
                && (column.isEmpty() ? a.columns.isEmpty() : a.columns.contains(column, Qt::CaseInsensitive)))
                return true;
        return false;
    };
    QStringList missing;
    for (const TableDef &t : SchemaTables()) {
        const auto found = database.tables.constFind(t.name.toLower());
        if (found == database.tables.cend()) {
            if (!added(t.name, QString()))
                missing << t.name;
            // A missing table is named once at most, without its columns, and there is no column
            // set to compare further.
            continue;
        }
        // An entry for a whole table does not excuse its columns: a d_day that exists without
        // item1 is reported as "d_day.item1".
        for (const ColumnDef &c : t.columns)
            if (!found->contains(c.name.toLower()) && !added(t.name, c.name))
                missing << t.name + QLatin1Char('.') + c.name;
    }
    // Views are compared by name alone here; a view with another definition passes this test.
    for (const ViewDef &v : SchemaViews())
        if (!database.views.contains(v.name.toLower()) && !added(v.name, QString()))
            missing << v.name;
    return missing;
}

// V_Record and V_UserClient use left joins, so a record stays visible when its user, department,
// device or status row is gone, with those fields null. V_Class uses inner joins: a schedule
// without time slots gives no row. Neither FingerClient.ClientNumber nor Status.Statusid has a
// unique key, so a number held twice there repeats the record in V_Record.
const std::vector<ViewDef> &SchemaViews()
{
    static const std::vector<ViewDef> views = {
        {"V_Record",
         "select c.Logid, c.Userid, c.CheckTime, c.CheckType, c.Sensorid, c.WorkType, c.AttFlag, c.Checked, c.Exported,"
         " c.OpenDoorFlag, c.temperature, c.whynoopen, c.mask, u.Name, u.Deptid, u.UserCode, u.Duty, d.DeptName,"
         " f.Clientid, f.ClientName, f.deviceflag, s.Statusid, s.StatusChar, s.StatusText"
         " from (((Checkinout c left join Userinfo u on c.Userid = u.Userid)"
         " left join Dept d on u.Deptid = d.Deptid)"
         " left join FingerClient f on c.Sensorid = f.ClientNumber)"
         " left join Status s on c.CheckType = s.Statusid"},
        {"V_UserClient", "select p.Logid, p.Userid, p.ClientNumber, p.PowerFlag, u.Name, u.Pwd, u.CardNum, u.Deptid, u.UserFlag,"
                         " u.MgFlag, u.Groupid, u.admingroupid, u.accessfrom, u.accessto"
                         " from UserPower p left join Userinfo u on p.Userid = u.Userid"},
        {"V_Class", "select s.Schid, s.Schname, s.Cycles, s.Units, t.BeginDay, m.Timeid, m.Timename, m.Intime, m.Outtime,"
                    " m.BIntime, m.EIntime, m.BOuttime, m.EOuttime, m.Latetime, m.Leavetime, m.Workdays, m.Longtime, m.MustIn,"
                    " m.MustOut, m.IsFreeTime, m.IsOverTime"
                    " from (Schedule s inner join SchTime t on s.Schid = t.Schid)"
                    " inner join TimeTable m on t.Timeid = m.Timeid"},
    };
    return views;
}

const ViewDef *SchemaView(const QString &name)
{
    for (const ViewDef &v : SchemaViews())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Gives one column as it stands in "create table" or after "add". For example, Workdaylong with "i
// =480" becomes "Workdaylong integer default 480".
QString ColumnSql(const ColumnDef &c, DbKind kind)
{
    const bool pg = kind == DbKind::PostgreSQL;
    QString type;
    switch (c.type) {
    case ColumnType::AutoId:
        // Returns at once, so flags on an auto column have no effect. SQLite accepts autoincrement
        // only on exactly "integer primary key", and with it does not reuse the numbers of deleted
        // rows. On PostgreSQL "by default" lets an insert bring its own number, but the sequence
        // does not move on with it.
        return c.name
               + (pg ? QStringLiteral(" integer generated by default as identity primary key")
                     : QStringLiteral(" integer primary key autoincrement"));
    case ColumnType::Int: type = QStringLiteral("integer"); break;
    case ColumnType::SmallInt:
    // A PostgreSQL boolean would refuse the numeric defaults of the specs, such as "b =0".
    case ColumnType::Bool: // 0/1 in both kinds
        type = pg ? QStringLiteral("smallint") : QStringLiteral("integer");
        break;
    case ColumnType::BigInt: type = QStringLiteral("bigint"); break;
    case ColumnType::Float: type = pg ? QStringLiteral("double precision") : QStringLiteral("real"); break;
    case ColumnType::Text:
        // citext takes no length, so the size of a "ci" column is dropped on PostgreSQL. SQLite
        // does not enforce the length of a varchar either, and its nocase folds the ASCII letters
        // only.
        if (c.noCase)
            type = pg ? QStringLiteral("citext") : QStringLiteral("varchar(%1) collate nocase").arg(c.size);
        else
            type = QStringLiteral("varchar(%1)").arg(c.size);
        break;
    case ColumnType::LongText: type = QStringLiteral("text"); break;
    // PostgreSQL keeps whole seconds. SQLite holds text, which sorts and compares in order of time
    // only while every value is written in the same layout, year first, as in the default below.
    case ColumnType::DateTime: type = pg ? QStringLiteral("timestamp(0)") : QStringLiteral("text"); break;
    case ColumnType::Blob: type = pg ? QStringLiteral("bytea") : QStringLiteral("blob"); break;
    }
    QString sql = c.name + QLatin1Char(' ') + type;
    if (c.notNull)
        sql += QStringLiteral(" not null");
    // NOW has to be caught before the general branch, which would paste the word into the DDL as a
    // literal. SQLite takes an expression as a default only in parentheses.
    if (c.defaultValue == QLatin1String("NOW"))
        sql += pg ? QStringLiteral(" default localtimestamp(0)")
                  : QStringLiteral(" default (strftime('%Y-%m-%d %H:%M:%S','now','localtime'))");
    else if (!c.defaultValue.isEmpty())
        sql += QStringLiteral(" default ") + c.defaultValue;
    return sql;
}

QStringList CreateTableSql(const TableDef &table, DbKind kind)
{
    QStringList parts;
    for (const ColumnDef &c : table.columns)
        parts << ColumnSql(c, kind);
    QStringList indexes;
    // Primary and unique keys become constraints inside the table's own statement, while a plain
    // index cannot be declared there in either database. Checkinout thus gives two statements: the
    // table with its unique constraint, then IX_Checkinout_CheckTime.
    for (const KeyDef &k : table.keys) {
        switch (k.kind) {
        case KeyKind::Primary: parts << QStringLiteral("constraint %1 primary key (%2)").arg(k.name, Joined(k.columns)); break;
        // Nulls do not collide in a unique constraint, so rows of Checkinout with the same user
        // and time but no Sensorid can stand side by side.
        case KeyKind::Unique: parts << QStringLiteral("constraint %1 unique (%2)").arg(k.name, Joined(k.columns)); break;
        case KeyKind::Index: indexes << CreateIndexSql(table, k); break;
        }
    }
    // The table comes first, because the index statements name it.
    return QStringList{QStringLiteral("create table %1 (%2)").arg(table.name, parts.join(QStringLiteral(", ")))} + indexes;
}

// The text is the same for both kinds, so the second parameter stays unnamed. Names are not
// quoted: PostgreSQL folds them to lower case, while SQLite keeps the spelling and ignores case
// when it looks them up.
QString CreateViewSql(const ViewDef &view, DbKind)
{
    return QStringLiteral("create view %1 as %2").arg(view.name, view.select);
}

// The table and each column must be in the schema, as the pointers are used without a test once
// assertions are off. The list must not be empty: on PostgreSQL it would give an "alter table"
// with nothing to do.
QStringList AddColumnsSql(const QString &tableName, const QStringList &columns, DbKind kind)
{
    const TableDef *table = SchemaTable(tableName);
    Q_ASSERT(table);
    QStringList adds;
    for (const QString &name : columns) {
        const ColumnDef *c = table->column(name);
        Q_ASSERT(c);
        adds << QStringLiteral("add ") + ColumnSql(*c, kind);
    }
    // For temperature, whynoopen and mask of Checkinout this is a single statement, which adds all
    // three or none. SQLite gets three statements, so a failure in the second leaves the first
    // column added unless the caller wraps them in a transaction.
    if (kind == DbKind::PostgreSQL)
        return {QStringLiteral("alter table %1 %2").arg(tableName, adds.join(QStringLiteral(", ")))};
    QStringList out;
    for (const QString &add : adds)
        out << QStringLiteral("alter table %1 %2").arg(tableName, add);
    return out;
}

QStringList CreateSchemaSql(DbKind kind)
{
    QStringList out;
    // Must run before the tables, because the "ci" columns of OPInfo and OPGroup have the type
    // citext. SQLite has its nocase collation built in.
    if (kind == DbKind::PostgreSQL)
        out << QStringLiteral("create extension if not exists citext");
    for (const TableDef &t : SchemaTables())
        out << CreateTableSql(t, kind);
    // The views come after all tables, since PostgreSQL refuses a view over a table that does not
    // exist yet.
    for (const ViewDef &v : SchemaViews())
        out << CreateViewSql(v, kind);
    return out;
}

QString CreationScript(DbKind kind)
{
    QString script;
    // The statements carry no semicolon, and GO is a batch mark rather than SQL, so whoever runs
    // the script has to split it at those lines. The last statement is followed by one too.
    for (const QString &statement : CreateSchemaSql(kind))
        script += statement + QStringLiteral("\nGO\n");
    return script;
}
