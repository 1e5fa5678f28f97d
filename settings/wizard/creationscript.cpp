#include "settings/wizard/creationscript.h"

#include "platform/appdir.h"

QStringList CreationScriptBatches(const QString &script)
{
    QStringList batches;
    QString batch;
    for (QString line : script.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("GO")) {
            if (!batch.trimmed().isEmpty())
                batches << batch.trimmed();
            batch.clear();
            continue;
        }
        if (line.size() > 3 && line.startsWith(QLatin1String("/*")))
            line = QStringLiteral(" ");
        batch += QLatin1Char(' ') + line;
    }
    return batches;
}

QString CreationScriptPath()
{
    return AppDir() + QStringLiteral("sql/createdb.sql");
}
