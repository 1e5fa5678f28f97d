#pragma once
// The database page's logic: the operator names the SQLite file or a PostgreSQL server; a new
// connection is tried on a connection of its own, and only when it opens is it stored (scrambled, as
// [System] DBConnection of Att.ini) and the program ended so that it starts again on it. A connection
// that does not open changes nothing.
#include "core/db/connectionstring.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

class TDM;

// The page's boxes: the file, or the server entry and its four boxes, taken as typed.
struct TDatabaseForm
{
    bool server = false;
    QString file;
    int provider = 0;
    QString host;
    QString user;
    QString password;
    QString catalog;
};

// The boxes for the connection in use.
TDatabaseForm DatabaseFormFor(const QString &connectionString);

struct TDatabaseApplyResult
{
    TActionOutcome outcome = TActionOutcome::Nothing;
    bool endProgram = false; // stored: the program ends and starts again on the new database
};

// "应用". An empty file, user or database name does nothing; an empty server becomes "." (this
// computer) in the form too. The connection already open does nothing. Runs only for an operator
// with the right to the page (rights word 1 item 1), or while no database is open, when the page is
// the only way to mend the connection.
TDatabaseApplyResult ApplyDatabaseConnection(TDM &current, OperatorInterface &op, const TLoginUser &user, TDatabaseForm &form);
