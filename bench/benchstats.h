#pragma once
// The figures every benchmark gives of its runs: the fastest and the median.
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

struct Stats
{
    double min = 0, median = 0;
};

inline Stats Of(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

// Runs work `runs` times in seconds, each after prepare (when given) and outside its time; a failed run
// ends the measure with no figures.
inline Stats Measure(int runs, const std::function<void()> &prepare, const std::function<bool()> &work)
{
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        if (!work()) {
            std::fprintf(stderr, "a run failed\n");
            return {};
        }
        seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    return Of(seconds);
}

// A memory figure of this process from /proc/self/status (VmHWM: the peak, VmRSS: now), in kB.
inline long MemoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}
