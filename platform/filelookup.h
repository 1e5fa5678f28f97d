#pragma once
#include <QString>

// The system spells some names two ways ("Languages"/"languages", "ORVAN-C"/"Orvan-C").
// Resolves a relative path below base one component at a time, ignoring letter case where the exact
// name does not exist. Returns the existing path, or base + relative unchanged when nothing matches.
QString FindPathIgnoringCase(const QString &base, const QString &relative);
