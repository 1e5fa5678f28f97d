#pragma once
#include "core/db/dbkind.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The one description of the database, rendered as DDL for SQLite and for PostgreSQL.
enum class ColumnType { AutoId, Int, SmallInt, BigInt, Float, Bool, Text, LongText, DateTime, Blob };

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Int;
    int size = 0; // characters of a Text column
    bool notNull = false;
    QString defaultValue; // SQL literal; "NOW" is the current local time
    bool noCase = false;  // compared without regard to case (names typed at the login)
};

enum class KeyKind { Primary, Unique, Index };

struct KeyDef
{
    QString name;
    KeyKind kind = KeyKind::Index;
    QStringList columns;
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<KeyDef> keys;
    const ColumnDef *column(const QString &name) const;
};

struct ViewDef
{
    QString name;
    QString select;
};

// Every table of a current database (MemStat, created by the statistics run, is not among them).
const std::vector<TableDef> &SchemaTables();
// One table by name, MemStat included; nullptr when unknown.
const TableDef *SchemaTable(const QString &name);
const std::vector<ViewDef> &SchemaViews();
const ViewDef *SchemaView(const QString &name);

// What the upgrade step (UpgradeDatabase) adds to an older database: a whole table, view or index (no
// columns), or columns of a table.
struct SchemaAddition
{
    QString name;
    QStringList columns;
};
const std::vector<SchemaAddition> &UpgradeAdditions();

// The tables of a database with their columns, and its views; every name in lower case.
struct DatabaseCatalogue
{
    QHash<QString, QSet<QString>> tables;
    QSet<QString> views;
    // What a restore compares besides: each view's definition (what follows "... as", white space
    // simplified), and the database's objects that can act on or hide the data and are neither tables,
    // indexes nor views (triggers, rules, routines ...), each named by its kind and name ("TRIGGER t").
    QHash<QString, QString> viewDefinitions;
    QStringList otherObjects;
};

// What the program reads that a database lacks and the upgrade step cannot add: "Table" or
// "Table.Column" in the schema's spelling, in the schema's order. Empty when the database can be used.
QStringList MissingFromSchema(const DatabaseCatalogue &database);

QString ColumnSql(const ColumnDef &column, DbKind kind);
// "create table" with its keys, then the statements of its plain indexes.
QStringList CreateTableSql(const TableDef &table, DbKind kind);
// A plain index of the table, created unless it exists (the same statement on both kinds).
QString CreateIndexSql(const TableDef &table, const KeyDef &key);
QString CreateViewSql(const ViewDef &view, DbKind kind);
// Adds columns of the described table to an older one: one statement on PostgreSQL, one per column on
// SQLite (which adds a column at a time).
QStringList AddColumnsSql(const QString &table, const QStringList &columns, DbKind kind);
// Everything a new, empty database needs, in order: prerequisites, tables, views.
QStringList CreateSchemaSql(DbKind kind);
// The same as a script of batches, each ended by a line "GO" (the setup wizard's creation script).
QString CreationScript(DbKind kind);
