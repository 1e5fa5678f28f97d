#include "core/language.h"

#include "platform/appdir.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
    const QString value = IniFile(LanguageFilePath(language)).readString(section, key).left(MaxValueLength);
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
