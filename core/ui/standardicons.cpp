#include "core/ui/standardicons.h"
#include "core/ribbondeclaration.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <utility>

namespace {
// The pictures of one icon, read from the resources when the icon is first drawn or measured: the
// ribbon makes a hundred and more icons at the start, and the most sit on tabs not yet opened.
class TResourceIconEngine final : public QIconEngine
{
public:
    explicit TResourceIconEngine(QList<std::pair<QString, QSize>> files) : m_files(std::move(files)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return loaded().availableSizes(mode, state); }
    bool isNull() override { return m_files.isEmpty(); }
    QString key() const override { return QStringLiteral("TResourceIconEngine"); }
    QIconEngine *clone() const override { return new TResourceIconEngine(*this); }

private:
    const QIcon &loaded()
    {
        if (m_icon.isNull()) {
            for (const auto &[file, size] : std::as_const(m_files))
                m_icon.addFile(file, size);
        }
        return m_icon;
    }

    QList<std::pair<QString, QSize>> m_files;
    QIcon m_icon;
};
} // namespace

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
    QList<std::pair<QString, QSize>> files;
    for (const int size : {24, 48}) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file))
            files.push_back({file, QSize(size, size)});
    }
    const QIcon icon = files.isEmpty() ? QIcon() : QIcon(new TResourceIconEngine(std::move(files)));
    icons.insert(name, icon);
    return icon;
}

QString RibbonIconName(const QString &item)
{
    const TRibbonItemDeclaration *declared = FindRibbonItem(item);
    return declared && declared->icon ? QString::fromLatin1(declared->icon) : QString();
}
