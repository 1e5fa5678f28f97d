#include "core/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

QLocale LanguageLocale(const QString &language)
{
    const QString name = language.trimmed();
    for (int code = QLocale::AnyLanguage + 1; code <= QLocale::LastLanguage; ++code) {
        const auto candidate = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(candidate).compare(name, Qt::CaseInsensitive) == 0)
            return QLocale(candidate);
    }
    return QLocale::c();
}

bool UseQtTranslations(const QString &language)
{
    if (!QCoreApplication::instance())
        return false;
    // One translator for the process; a language change replaces it, a repeat of the same language
    // keeps it (the start and each change of the language list both call here).
    static std::unique_ptr<QTranslator> installed;
    static QString installedFor;
    const QLocale locale = LanguageLocale(language);
    if (!installedFor.isNull() && installedFor == locale.name())
        return installed != nullptr;
    installedFor = locale.name();
    QLocale::setDefault(locale);
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // "qt" is the catalogue that names the translations of every Qt module (qtbase, qtmultimedia ...).
    auto translator = std::make_unique<QTranslator>();
    if (locale == QLocale::c()
        || !translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}
