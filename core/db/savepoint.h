#pragma once
// A savepoint around one step of a longer transaction (a row, a batch of rows). A statement the
// database refuses is taken back with its step alone: on the server a refused statement would
// otherwise spoil the whole transaction, and the steps before it stay.
//
// Taking a step back also tells whether the transaction around it still stands. The database may
// end the whole transaction itself: SQLite rolls it back on a full disk when the refused statement
// cannot be undone alone, and a server that lost the connection keeps nothing. Its savepoint is then
// gone, and what the transaction held is lost; a caller that goes on would only run its next steps
// outside any transaction, each committed on its own.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class TSavepoint
{
public:
    // Opens the savepoint `name` (a fixed identifier of the caller's) on the connection.
    TSavepoint(const QSqlDatabase &db, const QString &name);
    // A step neither kept nor undone is undone.
    ~TSavepoint();
    TSavepoint(const TSavepoint &) = delete;
    TSavepoint &operator=(const TSavepoint &) = delete;

    bool opened() const { return m_opened; }
    // The database's reason when the savepoint could not be opened or returned to.
    QString error() const { return m_error; }
    // The step's work stays in the transaction.
    void keep();
    // Takes the step back. False when the transaction around it no longer stands (error() says why).
    bool undo();

private:
    bool run(const QString &sql);

    QSqlQuery m_query;
    QString m_name;
    QString m_error;
    bool m_opened = false;
    bool m_done = false;
};
