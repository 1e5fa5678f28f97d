#include "core/db/pgcursor.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <vector>

bool DeclarePgCursor(const QSqlDatabase &db, const QString &name, const QString &select, const QVariantList &values,
                     QString *error)
{
    // Qt's driver binds values by writing them into an EXECUTE of a prepared statement, and a cursor
    // declaration cannot be prepared: the declaration goes to the server through libpq with real parameters.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const bool pg =
        handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    PGconn *connection = pg ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
    if (!connection) {
        *error = QStringLiteral("not a PostgreSQL connection");
        return false;
    }
    std::vector<QByteArray> texts;
    texts.reserve(static_cast<size_t>(values.size()));
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
    for (const QVariant &value : values) {
        const bool binary = value.typeId() == QMetaType::QByteArray;
        if (value.isNull()) {
            texts.emplace_back();
            pointers.push_back(nullptr);
        } else {
            texts.push_back(binary                                ? value.toByteArray()
                            : value.typeId() == QMetaType::Double ? QByteArray::number(value.toDouble(), 'g', 17)
                                                                  : value.toString().toUtf8());
            pointers.push_back(texts.back().constData());
        }
        lengths.push_back(static_cast<int>(texts.back().size()));
        formats.push_back(binary ? 1 : 0);
    }
    const QByteArray statement = (QStringLiteral("declare ") + name + QStringLiteral(" no scroll cursor for ") + select).toUtf8();
    PGresult *result = PQexecParams(connection, statement.constData(), static_cast<int>(values.size()), nullptr, pointers.data(),
                                    lengths.data(), formats.data(), 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        *error = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
    PQclear(result);
    return ok;
}
