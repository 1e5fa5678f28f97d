#include "englishwords.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Compared without regard to case ("wifi", "WiFi", "kb").
const QSet<QString> &KeptWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {// our products and the terminals' makes
                              "stellanox", "stellanoxcloud", "tallyra", "cirrolift", "vantrel", "orvan", "mirusuxo",
                              // databases and file formats by their names
                              "sqlite", "postgresql", "sql", "excel", "pdf", "html", "csv", "txt", "xls", "xlsx", "jpg", "bmp",
                              "png", "zip", "db",
                              // network, links and identifiers
                              "ip", "ipv4", "mac", "url", "pin", "id", "tcp", "udp", "dns", "ddns", "dhcp", "usb", "wifi", "gprs",
                              "apn", "rs232", "rs485", "ssid", "http", "https", "ic", "em", "mf", "sn",
                              // units
                              "kb", "mb", "gb", "ms", "px"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// Letters of a date or time pattern, as a format box shows it ("yyyy-mm-dd hh:nn:ss").
bool IsPatternLetters(const QString &word)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:y+|m+|d+|h+|n+|s+|z+)+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(word).hasMatch();
}

} // namespace

QStringList EnglishWords(const QString &text)
{
    static const QRegularExpression addresses(QStringLiteral("\\b(?:https?|ftp)://\\S+|\\bwww\\.\\S+"));
    static const QRegularExpression fileNames(
        QStringLiteral("[A-Za-z0-9_*-]+\\.(?:tmp|zip|exe|ini|lng|db|dat|txt|csv|xls|xlsx|pdf|html|jpg|bmp|fp3|log)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Absolute paths, where a text names a file or folder on the disk.
    static const QRegularExpression paths(QStringLiteral("(?:^|(?<=[\\s:：(（\\[]))(?:/[A-Za-z0-9_.+-]+)+/?"));
    static const QRegularExpression phrases(QStringLiteral("\\bSQL Server\\b|\\bStellanox Standard\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    QString rest = text;
    rest.replace(addresses, QStringLiteral(" "));
    rest.replace(paths, QStringLiteral(" "));
    rest.replace(fileNames, QStringLiteral(" "));
    rest.replace(phrases, QStringLiteral(" "));
    QStringList found;
    for (const QRegularExpressionMatch &m : word.globalMatch(rest)) {
        const QString w = m.captured();
        qsizetype letters = 0;
        for (const QChar c : w)
            letters += c.isLetter();
        if (letters < 2 || KeptWords().contains(w.toLower()) || IsPatternLetters(w))
            continue;
        found << w;
    }
    return found;
}
