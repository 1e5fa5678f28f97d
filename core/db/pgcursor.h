#pragma once
#include <QByteArray>
#include <QString>
#include <QVariantList>

class QSqlDatabase;

// Declares a cursor on a PostgreSQL connection of Qt's driver, inside the transaction the caller opened:
// "declare <name> no scroll cursor for <select>", the select's "$1", "$2" ... taking the values as bound
// parameters (numbers and texts as text, byte arrays as binary, invalid or null values as null). The rows
// are then read with "fetch forward n from <name>"; the transaction's end closes the cursor.
bool DeclarePgCursor(const QSqlDatabase &db, const QString &name, const QString &select, const QVariantList &values,
                     QString *error);

// Appends text to a row of COPY's text form, its backslashes, tabs and line ends escaped.
void AppendPgCopyText(QByteArray &out, const QString &text);

// Sends rows (COPY's text form: fields split by tabs, rows ended by "\n") to the server with copy, a
// "copy <table>(<columns>) from stdin", on a PostgreSQL connection of Qt's driver, inside the
// transaction the caller opened. False with the server's words when it refused them.
bool PgCopyIn(const QSqlDatabase &db, const QString &copy, const QByteArray &rows, QString *error);
