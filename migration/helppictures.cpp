#include "migration/migrationsettings.h"
#include "migration/ui/TFrmCirrolift.h"
#include "migration/ui/helppicture.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

// Draws the migration tool's help pictures at build time, off screen, from the language files of the
// delivered data: the tool's own window in Chinese (cn.jpg, shown when the language is Chinese) and in
// English (en.jpg, shown for every other language).
//   stlx_cirrolift_help_pictures <folder holding Languages/> <program folder to write to>
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <program folder>\n", argv[0]);
        return 2;
    }
    // The tool reads its language from Att.ini of its program folder: a folder of our own holds one
    // beside a copy of the language files.
    QTemporaryDir folder;
    const QDir languages(QDir(args[1]).filePath(QStringLiteral("Languages")));
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("Languages"))) {
        std::fprintf(stderr, "cannot make a temporary program folder\n");
        return 1;
    }
    for (const QString &file : languages.entryList({QStringLiteral("*.lng")}, QDir::Files))
        QFile::copy(languages.filePath(file), folder.filePath(QStringLiteral("Languages/") + file));
    SetAppDir(folder.path());

    for (const auto &[language, name] : {std::pair{"Chinese", "cn.jpg"}, std::pair{"English", "en.jpg"}}) {
        IniFile(folder.filePath(QStringLiteral("Att.ini")))
            .writeString(QStringLiteral("System"), QStringLiteral("Language"), QString::fromLatin1(language));
        TFrmCirrolift window(LoadMigrationSettings());
        window.show();
        QCoreApplication::processEvents();
        const QString target = QDir(args[2]).filePath(QString::fromLatin1(name));
        if (!DrawHelpPicture(window).save(target, "JPG", 92)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
