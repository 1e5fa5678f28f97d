/*
 * Raises the soft descriptor limit, converts a limit into a number of terminals, and words a log
 * line when that number falls short.
 */
#include "platform/filelimit.h"

#include <algorithm>
#include <sys/resource.h>

OpenFileLimit RaiseOpenFileLimit()
{
    OpenFileLimit result;
    rlimit limit{};
    // Both limits stay 0 when they cannot be read, so TerminalsThatFit then gives 0.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return result;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            // Taken over only after success, so the result shows the limits in force.
            limit = raised;
            result.raised = true;
        }
    }
    result.soft = limit.rlim_cur == RLIM_INFINITY ? ~0ULL : static_cast<unsigned long long>(limit.rlim_cur);
    result.hard = limit.rlim_max == RLIM_INFINITY ? ~0ULL : static_cast<unsigned long long>(limit.rlim_max);
    return result;
}

int TerminalsThatFit(unsigned long long limit)
{
    // Keeps the unsigned subtraction below from wrapping. A limit of 1024 leaves 768, and from
    // 2303 up the result stays at 2047.
    if (limit <= static_cast<unsigned long long>(OwnDescriptors))
        return 0;
    return static_cast<int>(std::min<unsigned long long>(limit - OwnDescriptors, MaxTerminals));
}

QString OpenFileLimitNote(const OpenFileLimit &limit)
{
    const int fit = TerminalsThatFit(limit.soft);
    if (fit >= MaxTerminals)
        return {};
    return QStringLiteral("the open-file limit of %1 (the system allows no more than %2) leaves room for %3 of %4 terminals; "
                          "raise the hard limit (LimitNOFILE, /etc/security/limits.conf) to at least %5 for all of them")
        .arg(limit.soft)
        .arg(limit.hard)
        .arg(fit)
        .arg(MaxTerminals)
        .arg(MaxTerminals + OwnDescriptors);
}
