#pragma once
// A progress report that keeps what the operations tell the progress window.
#include "core/progress.h"

#include <QStringList>

struct RecordingProgress : ProgressReport
{
    void addLine(const QString &line) override { lines << line; }
    void setGauge(int position, int maximum) override
    {
        gauge = position;
        gaugeMax = maximum;
    }
    void stepGauge() override { ++gauge; }
    QStringList lines;
    int gauge = 0, gaugeMax = -1;
};
