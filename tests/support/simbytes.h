#pragma once
#include "tools/terminal_sim.h"

#include <QByteArray>

// A simulated terminal's bytes as Qt's.
inline QByteArray Bytes(const stlx::sim::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
}
