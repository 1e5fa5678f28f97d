#include "core/ui/standardicons.h"
#include "core/ribbondeclaration.h"

#include <QFile>
#include <QHash>

QIcon StandardIcon(const QString &name)
{
    // The resources sit in a static library: registered on first use.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
    static QHash<QString, QIcon> icons;
    if (const auto it = icons.constFind(name); it != icons.cend())
        return *it;
    QIcon icon;
    for (const int size : {24, 48}) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    icons.insert(name, icon);
    return icon;
}

QString RibbonIconName(const QString &item)
{
    const TRibbonItemDeclaration *declared = FindRibbonItem(item);
    return declared && declared->icon ? QString::fromLatin1(declared->icon) : QString();
}
