#pragma once
#include <QFileDevice>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Every value of a profile file at once, answering as IniFile::readString would have at the moment it
// was read: names without regard to case, the first of two sections or keys of one name holds.
class IniValues
{
public:
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    friend class IniFile;
    QHash<QString, QHash<QString, QString>> m_sections; // by case-folded section, then key
};

// A profile (INI) file with the semantics the settings files were written for:
// section and key names match without regard to case, a line splits at its first "=", names and values
// are trimmed and a value in matching quotes loses them, integers read as the profile call reads them
// (decimal or 0x-hex, the default when the text does not parse). Every call opens the file anew, so a
// change made by another program counts from the next call. Writes keep the order of the file, its
// comments and unknown lines, and reach the disk at once (written to a temporary file, then renamed).
//
// A file that exists but cannot be read yields defaults and a warning, and is never written over.
class IniFile
{
public:
    // createMode: permissions of the file when a write creates it (an existing file keeps its own).
    explicit IniFile(QString path, QFileDevice::Permissions createMode = DefaultMode);

    static constexpr QFileDevice::Permissions DefaultMode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    static constexpr QFileDevice::Permissions SecretMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    const QString &path() const { return m_path; }
    // Why a file that exists cannot be read; empty when it can, or when there is none.
    QString readProblem() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    // The whole file parsed once, for a reader that asks for many values of a file that rarely changes.
    IniValues readValues() const;
    QStringList keys(const QString &section) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    // Several keys of one section in one write, as writeString would leave them one by one; a file
    // that already holds every value as written is left untouched (nothing reaches the disk).
    bool writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
    bool removeKey(const QString &section, const QString &key);
    bool removeSection(const QString &section);

    // The profile call's reading of an integer: optional sign and decimal digits, or 0x/0X (and $) hex,
    // surrounding blanks allowed; anything else gives the default.
    static int parseInteger(const QString &text, int defaultValue);

private:
    struct Lines;
    std::optional<QString> value(const QString &section, const QString &key) const;
    bool load(Lines &lines) const;
    bool store(const Lines &lines);
    static void put(Lines &lines, const QString &section, const QString &key, const QString &value);

    QString m_path;
    QFileDevice::Permissions m_createMode;
};
