#pragma once
// The figures every benchmark gives of its runs: the fastest and the median.
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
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
