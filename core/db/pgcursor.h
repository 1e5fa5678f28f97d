#pragma once
#include <QString>
#include <QVariantList>

class QSqlDatabase;

// Declares a cursor on a PostgreSQL connection of Qt's driver, inside the transaction the caller opened:
// "declare <name> no scroll cursor for <select>", the select's "$1", "$2" ... taking the values as bound
// parameters (numbers and texts as text, byte arrays as binary, invalid or null values as null). The rows
// are then read with "fetch forward n from <name>"; the transaction's end closes the cursor.
bool DeclarePgCursor(const QSqlDatabase &db, const QString &name, const QString &select, const QVariantList &values,
                     QString *error);
