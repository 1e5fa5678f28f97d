#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Field and column lists are written compactly, one item per ";": "name type [flags...]".
// The type is a short code ("i", "f", "s20" ...); for a text type the number after its letter is the size.
struct FieldSpecItem
{
    QString name;
    QString type; // the code without its size: "s20" -> "s"
    int size = 0;
    QStringList flags;
};

std::vector<FieldSpecItem> ParseFieldSpec(const QString &spec);
// "Day1 f;Day2 f;..." for numbered names.
QString NumberedFieldSpec(const char *prefix, int from, int to, const char *type);
