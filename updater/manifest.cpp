/*
 * Reads the list of files to fetch, maps listed paths to names on disk, and chooses and decodes
 * the readme. ReadFileList returns the paths as they stand, and the name functions check nothing,
 * so IsSafeFileListPath has to pass a path before it is used on disk.
 */
#include "updater/manifest.h"

#include "platform/codepage.h"
#include "platform/inifile.h"

QStringList ReadFileList(const QString &manifestPath)
{
    const IniFile manifest(manifestPath);
    const QString section = QStringLiteral("FileList");
    QStringList paths;
    for (const QString &key : manifest.keys(section))
        paths << manifest.readString(section, key);
    return paths;
}

bool IsSafeFileListPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\'))
        return false;
    for (const QString &part : path.split('/')) {
        // Only whole parts are compared: "a..b" passes, while "a/../b" does not. The split keeps
        // empty parts, so "a//b" and "a/" are refused.
        if (part.isEmpty() || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool IsUpdaterPath(const QString &path)
{
    return path.compare(QLatin1String("update.exe"), Qt::CaseInsensitive) == 0;
}

QString TargetFileName(const QString &path)
{
    return IsUpdaterPath(path) ? QStringLiteral("Update") : path;
}

QString TemporaryFileName(const QString &path)
{
    return TargetFileName(path) + QStringLiteral(".tmp");
}

QString ReadmeFileName(const QString &languageName)
{
    return languageName.toUpper().contains(QLatin1String("CHINESE")) ? QStringLiteral("Readme_Chinese.txt")
                                                                     : QStringLiteral("Readme_English.txt");
}

QString DecodeReadme(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.at(0) == '\xFF';
        QString text;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            // The mark decides which byte is the high one: after FF FE, the bytes 2D 4E give
            // U+4E2D.
            const auto low = uchar(bytes.at(little ? i : i + 1)), high = uchar(bytes.at(little ? i + 1 : i));
            text += QChar(char16_t(high << 8 | low));
        }
        // A lone last byte is no character; it shows as the replacement mark instead of vanishing.
        if (bytes.size() % 2 != 0)
            text += QChar(QChar::ReplacementCharacter);
        return text;
    }
    // Plain ASCII passes the UTF-8 test and reads the same either way.
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : CodePageDecode(bytes, 936);
}
