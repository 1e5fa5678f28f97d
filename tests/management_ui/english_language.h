#pragma once
// The delivered English language file in a program folder of the test's own, chosen for as long as
// the object lives: pictures show the windows as an operator who chose English sees them.
#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class EnglishLanguage
{
public:
    EnglishLanguage() : m_before(CurrentLanguage()), m_appDir(AppDir())
    {
        SetAppDir(m_dir.path());
        QDir().mkpath(AppDir() + "Languages");
        QFile::copy(STLX_SOURCE_DIR "/data/delivered/Languages/English.lng", AppDir() + "Languages/English.lng");
        SetCurrentLanguage("English");
    }
    ~EnglishLanguage()
    {
        SetCurrentLanguage(m_before);
        SetAppDir(m_appDir);
    }

private:
    QTemporaryDir m_dir;
    QString m_before, m_appDir;
};
