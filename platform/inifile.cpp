/*
 * Reads and changes INI files as lists of lines. A reading call loads the whole file anew and
 * scans the lines for the section and then the key; a change edits the list and stores it whole,
 * so unrelated lines survive. SectionName and SplitKeyLine alone decide what a line means, which
 * keeps reading, listing and writing in agreement. load() returns true for a missing file but
 * false for an unreadable one, and the writing methods stop on false before they store anything.
 */
#include "platform/inifile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <optional>

Q_LOGGING_CATEGORY(lcIni, "stlx.ini")

struct IniFile::Lines
{
    QStringList text; // every line of the file, as it stands
    QString newline = QStringLiteral("\n");
    bool bom = false;
};

namespace {

// Text after the closing bracket is ignored: "[ Net ] x" gives "Net". A line without "]" is no
// header and may still count as a key line.
std::optional<QString> SectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

struct KeyValue
{
    QString key;
    QString value;
};

// Only ";" starts a comment, so "#a=1" is a key named "#a". Trimming comes before the quotes are
// taken off, so blanks inside them survive: k = " a " gives a value of three characters.
std::optional<KeyValue> SplitKeyLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    KeyValue kv{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
    if (kv.key.isEmpty())
        return std::nullopt;
    if (kv.value.size() >= 2) {
        const QChar first = kv.value.front();
        if ((first == '"' || first == '\'') && kv.value.back() == first)
            kv.value = kv.value.mid(1, kv.value.size() - 2);
    }
    return kv;
}

// Index range [begin, end) of the body of the first section called name; begin = -1 when absent.
std::pair<qsizetype, qsizetype> FindSection(const QStringList &lines, const QString &name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto s = SectionName(lines[i]);
        if (s && s->compare(name, Qt::CaseInsensitive) == 0) {
            qsizetype end = i + 1;
            while (end < lines.size() && !SectionName(lines[end]))
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

// An absent section arrives as begin = -1, which ends the loop at once and gives -1.
qsizetype FindKey(const QStringList &lines, std::pair<qsizetype, qsizetype> range, const QString &key)
{
    for (qsizetype i = range.first; i >= 0 && i < range.second; ++i) {
        const auto kv = SplitKeyLine(lines[i]);
        if (kv && kv->key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

IniFile::IniFile(QString path, QFileDevice::Permissions createMode) : m_path(std::move(path)), m_createMode(createMode)
{
}

bool IniFile::load(Lines &lines) const
{
    QFile file(m_path);
    // No file counts as an empty one, not as an error: reads give defaults and a first write
    // creates it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIni) << "cannot read" << m_path << file.errorString() << "- using defaults";
        return false;
    }
    QByteArray bytes = file.readAll();
    // The mark is taken off so that it cannot become part of the first line, and remembered so
    // that store() puts it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        lines.bom = true;
        bytes.remove(0, 3);
    }
    QString text;
    if (IsValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        // Files carried over from the older installations are in the Chinese ANSI code page.
        qCWarning(lcIni) << m_path << "is not UTF-8; reading it in code page 936";
        text = CodePageDecode(bytes, 936);
    }
    if (text.contains(QChar(0)))
        qCWarning(lcIni) << m_path << "holds NUL characters; lines that do not parse are ignored";
    // One CRLF anywhere makes store() end every line with CRLF.
    if (text.contains(QLatin1String("\r\n")))
        lines.newline = QStringLiteral("\r\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.text = text.split('\n');
    // The final newline yields an empty last piece: "a\nb\n" splits into three. Dropping it keeps
    // store(), which ends each line itself, from adding a blank line at every write.
    if (!lines.text.isEmpty() && lines.text.back().isEmpty())
        lines.text.removeLast();
    return true;
}

QString IniFile::readProblem() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("it is a folder");
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

bool IniFile::store(const Lines &lines)
{
    QByteArray bytes;
    if (lines.bom)
        bytes = "\xEF\xBB\xBF";
    for (const QString &line : lines.text) {
        bytes += line.toUtf8();
        bytes += lines.newline.toLatin1();
    }
    const bool existed = QFileInfo::exists(m_path);
    // Read before commit() puts the new file in the old one's place and set again afterwards, so
    // the file keeps its mode across the replacement.
    const QFileDevice::Permissions mode = existed ? QFile::permissions(m_path) : m_createMode;
    QSaveFile file(m_path);
    // A short write counts as a failure too. Without a commit the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcIni) << "cannot write" << m_path << file.errorString();
        return false;
    }
    QFile::setPermissions(m_path, mode);
    return true;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    Lines lines;
    if (!load(lines))
        return std::nullopt;
    const qsizetype at = FindKey(lines.text, FindSection(lines.text, section), key);
    if (at < 0)
        return std::nullopt;
    // FindKey returns only lines that split, so the result can be used unchecked.
    return SplitKeyLine(lines.text[at])->value;
}

std::optional<QString> IniValues::value(const QString &section, const QString &key) const
{
    const auto found = m_sections.constFind(section.toCaseFolded());
    if (found == m_sections.cend())
        return std::nullopt;
    const auto at = found->constFind(key.toCaseFolded());
    return at == found->cend() ? std::nullopt : std::optional<QString>(*at);
}

IniValues IniFile::readValues() const
{
    IniValues values;
    Lines lines;
    if (!load(lines))
        return values;
    // Keys before the first section and those of a repeated section are never found by readString.
    QHash<QString, QString> *current = nullptr;
    for (const QString &line : lines.text) {
        if (const auto s = SectionName(line)) {
            const QString name = s->toCaseFolded();
            // A repeated section sets null, so its keys are skipped. The pointer leads into
            // m_sections and is renewed at every header, the one place where that hash grows, so
            // growth cannot leave it stale.
            current = values.m_sections.contains(name) ? nullptr : &values.m_sections[name];
            continue;
        }
        if (!current)
            continue;
        if (auto kv = SplitKeyLine(line)) {
            const QString key = kv->key.toCaseFolded();
            if (!current->contains(key))
                current->insert(key, std::move(kv->value));
        }
    }
    return values;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniFile::parseInteger(const QString &text, int defaultValue)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return defaultValue;
    for (QChar c : t) {
        // Checked one by one because toLongLong would accept a second sign or prefix: "--5" and
        // "0x0x1" give the default.
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128 : isxdigit(c.unicode()) && c.unicode() < 128;
        if (!ok)
            return defaultValue;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    // The sign is applied before the range check, so -2147483648 is accepted while 2147483648
    // gives the default.
    const qint64 signedValue = negative ? -value : value;
    if (base == 10 && (signedValue < INT32_MIN || signedValue > INT32_MAX))
        return defaultValue;
    // Hex may use all 32 bits: 0xFFFFFFFF passes and becomes -1, 0x100000000 gives the default.
    if (base == 16 && value > 0xFFFFFFFFLL)
        return defaultValue;
    // Hex texts keep their 32-bit pattern, as the profile call does for 0xFFFFFFFF.
    return base == 16 ? static_cast<int>(static_cast<quint32>(signedValue)) : static_cast<int>(signedValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    return text ? parseInteger(*text, defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any integer but 0 is true. Words such as "true" do not parse and give the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return value(section, key).has_value();
}

QStringList IniFile::sections() const
{
    Lines lines;
    QStringList names;
    if (!load(lines))
        return names;
    for (const QString &line : lines.text)
        if (const auto s = SectionName(line); s && !names.contains(*s, Qt::CaseInsensitive))
            names << *s;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    Lines lines;
    QStringList names;
    if (!load(lines))
        return names;
    const auto range = FindSection(lines.text, section);
    // Only the first section of that name is listed, and a key repeated in it appears once, in its
    // first spelling.
    for (qsizetype i = range.first; i >= 0 && i < range.second; ++i)
        if (const auto kv = SplitKeyLine(lines.text[i]); kv && !names.contains(kv->key, Qt::CaseInsensitive))
            names << kv->key;
    return names;
}

void IniFile::put(Lines &lines, const QString &section, const QString &key, const QString &value)
{
    const QString keyLine = key + '=' + value;
    const auto range = FindSection(lines.text, section);
    if (range.first < 0) {
        // A blank line sets the new section off from what precedes it, unless the file is empty or
        // already ends in one.
        if (!lines.text.isEmpty() && !lines.text.back().trimmed().isEmpty())
            lines.text << QString();
        lines.text << '[' + section + ']' << keyLine;
        return;
    }
    const qsizetype at = FindKey(lines.text, range, key);
    if (at >= 0) {
        // Replaces the whole line, so the key takes the caller's spelling and old quotes go.
        lines.text[at] = keyLine;
    } else {
        // After the last non-blank line of the section, so blank separators stay below it.
        qsizetype insertAt = range.second;
        // For the lines [A], x=1, a blank and [B] the range is [1, 3); the blank moves insertAt
        // from 3 to 2, and the key lands right under x=1.
        while (insertAt > range.first && lines.text[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        lines.text.insert(insertAt, keyLine);
    }
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Lines lines;
    if (!load(lines)) {
        qCWarning(lcIni) << "not writing" << section << key << "to the unreadable" << m_path;
        return false;
    }
    put(lines, section, key, value);
    return store(lines);
}

bool IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    Lines lines;
    if (!load(lines)) {
        qCWarning(lcIni) << "not writing" << section << "to the unreadable" << m_path;
        return false;
    }
    // Compared as raw lines, so "k = 1" replaced by "k=1" counts as a change and is stored.
    const QStringList before = lines.text;
    for (const auto &[key, value] : values)
        put(lines, section, key, value);
    // Each store syncs the file to the disk, which costs more than a whole small export.
    if (lines.text == before)
        return true;
    return store(lines);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::removeKey(const QString &section, const QString &key)
{
    Lines lines;
    if (!load(lines))
        return false;
    const qsizetype at = FindKey(lines.text, FindSection(lines.text, section), key);
    // Nothing to remove counts as success and leaves the file untouched, as in removeSection().
    if (at < 0)
        return true;
    lines.text.removeAt(at);
    return store(lines);
}

bool IniFile::removeSection(const QString &section)
{
    Lines lines;
    if (!load(lines))
        return false;
    const auto range = FindSection(lines.text, section);
    if (range.first < 0)
        return true;
    // The range covers the body only, so the removal starts one line earlier and takes one line
    // more to include the header. A header at 3 with body [4, 7) removes 4 lines from 3.
    lines.text.remove(range.first - 1, range.second - range.first + 1);
    return store(lines);
}
