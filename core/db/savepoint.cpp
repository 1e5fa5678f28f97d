/*
 * Each SQL step goes through run(), which keeps the last failure text, while m_done stops the
 * destructor from undoing a step twice.
 */
#include "core/db/savepoint.h"

#include <QSqlError>

TSavepoint::TSavepoint(const QSqlDatabase &db, const QString &name) : m_query(db), m_name(name)
{
    m_opened = run(QStringLiteral("savepoint ") + m_name);
}

TSavepoint::~TSavepoint()
{
    if (!m_done)
        undo();
}

bool TSavepoint::run(const QString &sql)
{
    if (m_query.exec(sql))
        return true;
    m_error = m_query.lastError().text();
    return false;
}

void TSavepoint::keep()
{
    m_done = true;
    run(QStringLiteral("release savepoint ") + m_name);
}

bool TSavepoint::undo()
{
    m_done = true;
    // Rolling back leaves the savepoint itself open, so a release must follow.
    return run(QStringLiteral("rollback to savepoint ") + m_name) && run(QStringLiteral("release savepoint ") + m_name);
}
