#pragma once
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The language-file keys a body of C++ code looks up, found by reading the code: every call of
// TranslateText with a fixed section and key, and every call of a function that hands one of its
// parameters on as the key (a wrapper such as Resource(key, default) or Flag(n, default) whose key is
// "AttFlag%1" of n), through any number of such wrappers, with the keys that reach them as literals,
// as members of a table's rows ({op, "BackupUser", "..."} read through b->titleKey) or as numbered
// families ("RecordErrorType%1".arg(i) in a loop).
struct TextKey
{
    QString section;
    QString key;
    QString where; // file:line of the use
};

struct TextKeyFamily
{
    QString section;
    QRegularExpression pattern; // the numbered keys, anchored
    QString where;
};

struct TextKeyUses
{
    QList<TextKey> keys;
    QList<TextKeyFamily> families;
    // Uses whose key is built at run time from a name (form captions, ribbon hints): reported, not
    // checked here.
    QStringList dynamic;
};

// Reads every .cpp and .h file below root, except the folders named in skip (matched against the
// first path component, and any folder whose name starts with "build").
TextKeyUses CollectTextKeys(const QString &root, const QStringList &skip);

// Keys a page uses (data-t attributes and I18n.t('...') calls) in the pages and scripts below a folder.
QSet<QString> CollectPageTextKeys(const QString &distFolder);
// The keys of each language table of the pages' i18n.js, by language name.
QHash<QString, QSet<QString>> PageLanguageTables(const QString &i18nScript);
