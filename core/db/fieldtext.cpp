/*
 * Turns compact field lists into items and builds numbered lists in the same notation.
 */
#include "core/db/fieldtext.h"

std::vector<FieldSpecItem> ParseFieldSpec(const QString &spec)
{
    std::vector<FieldSpecItem> items;
    for (const QString &item : spec.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(' ');
        // An item without a type is dropped silently.
        if (words.size() < 2)
            continue;
        FieldSpecItem f;
        f.name = words[0];
        f.type = words[1];
        if ((f.type.startsWith('s') || f.type.startsWith('w')) && f.type.size() > 1 && f.type[1].isDigit()) {
            // Read before the type is cut: "s20" gives 20, then "s".
            f.size = f.type.mid(1).toInt();
            f.type.truncate(1);
        }
        f.flags = words.mid(2);
        items.push_back(f);
    }
    return items;
}

QString NumberedFieldSpec(const char *prefix, int from, int to, const char *type)
{
    QString out;
    // Both ends count; from above to gives empty text.
    for (int i = from; i <= to; ++i)
        out += QStringLiteral("%1%2 %3;").arg(QLatin1String(prefix)).arg(i).arg(QLatin1String(type));
    return out;
}
