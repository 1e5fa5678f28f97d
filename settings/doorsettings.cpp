#include "settings/doorsettings.h"

#include "devicecomm/deviceoperations.h"

TActionOutcome SendAccessSettings(OperatorInterface &op, const TLoginUser &user,
                                  const std::function<bool(int operation)> &selectAndRun)
{
    if (!MayRunPageAction(QStringLiteral("S_AccessSet"), user, op))
        return TActionOutcome::Refused;
    if (!selectAndRun)
        return TActionOutcome::Nothing;
    return selectAndRun(doUpdateAccess) ? TActionOutcome::Done : TActionOutcome::Nothing;
}
