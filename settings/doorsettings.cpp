/*
 * Passes the access page's name and the update operation to the terminal runner shared with other
 * callers.
 */
#include "settings/doorsettings.h"

#include "devicecomm/deviceoperations.h"

TActionOutcome SendAccessSettings(OperatorInterface &op, const TLoginUser &user,
                                  const std::function<bool(int operation)> &selectAndRun)
{
    return RunOnChosenTerminals(QStringLiteral("S_AccessSet"), doUpdateAccess, op, user, selectAndRun);
}
