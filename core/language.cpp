#include "core/language.h"

#include "platform/appdir.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <optional>
#include <sys/stat.h>

TFontSet FontSet;
QString MsgBoxCaption = QStringLiteral("系统提示");
QString SureBoxCaption = QStringLiteral("请确认...");

namespace {
QString &StoredLanguage()
{
    static QString language;
    return language;
}

constexpr qsizetype MaxValueLength = 2047;

// What tells one state of a file from another without reading it. Besides size and modification time,
// the inode (a file saved by renaming a new one into place) and the change time (moved too by a tool
// that sets the modification time back) count as changes.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
               && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileStamp> StampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The language file as last parsed. The start of the program alone looks up some two thousand texts, so
// the file is parsed again only when it changed on disk, which still shows an edit at the next look-up.
struct ParsedLanguage
{
    QMutex lock;
    QString path;
    FileStamp stamp;
    IniValues values;
};

std::optional<QString> LanguageValue(const QString &path, const QString &section, const QString &key)
{
    static ParsedLanguage parsed;
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return std::nullopt;
    QMutexLocker locker(&parsed.lock);
    if (parsed.path != path || !(parsed.stamp == *stamp)) {
        parsed.values = IniFile(path).readValues();
        parsed.path = path;
        parsed.stamp = *stamp;
    }
    return parsed.values.value(section, key);
}
} // namespace

QString CurrentLanguage()
{
    return StoredLanguage();
}

void SetCurrentLanguage(const QString &language)
{
    StoredLanguage() = language;
}

QStringList ListLanguages()
{
    const QDir dir(FindPathIgnoringCase(AppDir(), QStringLiteral("Languages")));
    QStringList names;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (info.suffix().compare(QLatin1String("lng"), Qt::CaseInsensitive) == 0)
            names << info.completeBaseName();
    }
    return names;
}

QString LanguageFilePath(const QString &language)
{
    return FindPathIgnoringCase(AppDir(), QStringLiteral("Languages/") + language + QStringLiteral(".lng"));
}

QString ExpandLineBreaks(const QString &value)
{
    const QStringList pieces = value.split(QStringLiteral("\\r\\n"));
    QString out;
    bool started = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if (!started) {
            if (pieces[i].isEmpty() && !last)
                continue;
            started = true;
            out = pieces[i];
            continue;
        }
        out += QStringLiteral("\r\n") + pieces[i];
    }
    return out;
}

QString TranslateText(const QString &section, const QString &key, const QString &defaultText)
{
    const QString language = CurrentLanguage();
    if (language.isEmpty())
        return defaultText;
    const QString value = LanguageValue(LanguageFilePath(language), section, key).value_or(QString()).left(MaxValueLength);
    const QString text = ExpandLineBreaks(value);
    return text.isEmpty() ? defaultText : text;
}

QString FormatText(const QString &format, const QStringList &args)
{
    static const QRegularExpression placeholder(QStringLiteral("%%|%[-+ #0]*[0-9]*(?:\\.[0-9]+)?[a-zA-Z]"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    auto it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        out += m.captured() == QLatin1String("%%") ? QStringLiteral("%") : args.value(next++);
        last = m.capturedEnd();
    }
    return out + format.mid(last);
}
