#pragma once
// The English words of a text that a Chinese program must not show: runs of Latin letters, less the
// names that stay as they are in every language (our product names, network and file-format
// abbreviations, units, date-pattern letters), file names, paths and web addresses.
#include <QString>
#include <QStringList>

QStringList EnglishWords(const QString &text);
