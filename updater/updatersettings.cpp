/*
 * Builds the updater's start-up settings from two ini files, the language file and, if need be,
 * the main program's own ELF sections. LoadUpdaterSettings fills the struct in dependency order,
 * as later reads use the folder, program name and language set before them. Neither helper reports
 * an error: an unusable number becomes 0 and an unreadable version becomes an empty string.
 */
#include "updater/updatersettings.h"

#include "platform/inifile.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <elf.h>

UpdaterSettings LoadUpdaterSettings(const QString &programDir)
{
    UpdaterSettings s;
    // File names are appended to this folder with no separator, here and in UpdateSession.
    s.programDir = programDir.endsWith('/') ? programDir : programDir + '/';
    const IniFile client(s.programDir + QStringLiteral("UpdateClient.ini"));
    s.serverUrl = client.readString(QStringLiteral("Server"), QStringLiteral("URL"));
    s.mainProg.ProgName = client.readString(QStringLiteral("Server"), QStringLiteral("MainProgName"));
    s.verS = client.readString(QStringLiteral("CurrentVer"), QStringLiteral("Version"));
    s.verN = ParseLeadingInt64(client.readString(QStringLiteral("CurrentVer"), QStringLiteral("VerNumber"), QStringLiteral("0")));
    // Needs programDir and ProgName, which mainProgramFile() joins.
    if (s.verS.isEmpty())
        s.verS = GetFileVersionString(s.mainProgramFile());
    // Copied after the fallback above, so both texts agree; UpdateSession later overwrites verS
    // with the offered version, while this one stays.
    s.mainProg.ProgVer = s.verS;

    // The language comes first: every text below is looked up in its file.
    s.mainProg.LanguageName = IniFile(s.programDir + QStringLiteral("Att.ini"))
                                  .readString(QStringLiteral("System"), QStringLiteral("Language"), QStringLiteral("English"));
    const LanguageSource language = s.language();
    const QString options = QStringLiteral("LanguageOptions");
    s.font.Name = ReadLanguageString(language, options, QStringLiteral("FontName"), QStringLiteral("MS Sans Serif"));
    s.font.Size =
        IniFile::parseInteger(ReadLanguageString(language, options, QStringLiteral("FontSize"), QStringLiteral("9")), 9);
    s.font.CharSet =
        IniFile::parseInteger(ReadLanguageString(language, options, QStringLiteral("FontCharSet"), QStringLiteral("1")), 1);
    return s;
}

qint64 ParseLeadingInt64(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^-?[0-9]+"));
    // Trimmed because the pattern is anchored: " 12b" gives 12, while "+5" gives 0.
    const QRegularExpressionMatch m = leading.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = m.captured().toLongLong(&ok);
    // Digits beyond the 64-bit range match but do not convert: 9223372036854775808 gives 0.
    return ok ? value : 0;
}

namespace {
// The build puts the version text of every program into an ELF section of this name (see
// core/updatecheck.cpp); it plays the part a version resource plays elsewhere.
constexpr const char *VersionSection = ".stlx_version";

template <typename T> bool ReadAt(QFile &file, qint64 offset, T *out, qint64 size = sizeof(T))
{
    // A short read counts as failure, so a truncated file never yields a half-filled struct.
    return file.seek(offset) && file.read(reinterpret_cast<char *>(out), size) == size;
}
} // namespace

QString GetFileVersionString(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Elf64_Ehdr header;
    // The entry size must equal the struct, because the lambda below steps by it: entry 3 lies 192
    // bytes after e_shoff.
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    auto section = [&](int index, Elf64_Shdr *out) {
        return ReadAt(file, qint64(header.e_shoff) + qint64(index) * qint64(sizeof(Elf64_Shdr)), out);
    };
    Elf64_Shdr names;
    // The cap bounds the memory that a damaged size field could claim.
    if (!section(header.e_shstrndx, &names) || names.sh_size > 1024 * 1024)
        return {};
    file.seek(qint64(names.sh_offset));
    const QByteArray nameTable = file.read(qint64(names.sh_size));
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        // Keeps the name's start inside the table; QByteArray's closing NUL ends the strcmp.
        if (!section(i, &s) || s.sh_name >= quint64(nameTable.size()))
            continue;
        if (std::strcmp(nameTable.constData() + s.sh_name, VersionSection) != 0 || s.sh_size > 64)
            continue;
        file.seek(qint64(s.sh_offset));
        const QByteArray text = file.read(qint64(s.sh_size));
        static const QRegularExpression version(QStringLiteral("^[0-9]{1,5}\\.[0-9]{1,5}\\.[0-9]{1,5}\\.[0-9]{1,5}$"));
        const QString value = QString::fromLatin1(text.left(text.indexOf('\0')));
        return version.match(value).hasMatch() ? value : QString();
    }
    return {};
}
