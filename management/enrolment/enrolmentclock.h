#pragma once
// The clock the enrolment waits run on: the time in milliseconds and a wait that keeps the program
// answering. The program uses the system clock; tests pass a clock that moves only when waited on,
// so that a ten-second wait takes no time.
#include <QtGlobal>

class EnrolmentClock
{
public:
    virtual ~EnrolmentClock() = default;
    // Milliseconds of a monotonic clock.
    virtual qint64 NowMs() = 0;
    // Waits that long while handling pending events.
    virtual void Delay(int milliseconds) = 0;
};

// The monotonic system clock, waiting with DelayWithMessages.
EnrolmentClock &SystemEnrolmentClock();
