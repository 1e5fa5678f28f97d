#include "core/db/pgcursor.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <algorithm>
#include <vector>

namespace {

// libpq's connection under Qt's driver, or nullptr (and the error set) when db is not on PostgreSQL.
PGconn *Connection(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const bool pg =
        handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    PGconn *connection = pg ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
    if (!connection)
        *error = QStringLiteral("not a PostgreSQL connection");
    return connection;
}

QString ResultError(PGconn *connection, PGresult *result)
{
    return QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
}

} // namespace

bool DeclarePgCursor(const QSqlDatabase &db, const QString &name, const QString &select, const QVariantList &values,
                     QString *error)
{
    // Qt's driver binds values by writing them into an EXECUTE of a prepared statement, and a cursor
    // declaration cannot be prepared: the declaration goes to the server through libpq with real parameters.
    PGconn *connection = Connection(db, error);
    if (!connection)
        return false;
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
        *error = ResultError(connection, result);
    PQclear(result);
    return ok;
}

void AppendPgCopyText(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

bool PgCopyIn(const QSqlDatabase &db, const QString &copy, const QByteArray &rows, QString *error)
{
    PGconn *connection = Connection(db, error);
    if (!connection)
        return false;
    PGresult *result = PQexec(connection, copy.toUtf8().constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    if (!started)
        *error = ResultError(connection, result);
    PQclear(result);
    if (!started)
        return false;
    // The rows go in pieces of a size libpq sends at once; a refused piece ends the copy with its reason.
    constexpr qsizetype Piece = 1 << 16;
    bool sent = true;
    for (qsizetype at = 0; sent && at < rows.size(); at += Piece)
        sent = PQputCopyData(connection, rows.constData() + at, static_cast<int>(std::min(Piece, rows.size() - at))) == 1;
    if (!sent)
        *error = ResultError(connection, nullptr);
    bool ok = PQputCopyEnd(connection, sent ? nullptr : "the rows could not be sent") == 1 && sent;
    // Every result of the copy is taken, so that the connection is free for the next statement.
    while (PGresult *end = PQgetResult(connection)) {
        if (PQresultStatus(end) != PGRES_COMMAND_OK) {
            if (ok)
                *error = ResultError(connection, end);
            ok = false;
        }
        PQclear(end);
    }
    return ok;
}
