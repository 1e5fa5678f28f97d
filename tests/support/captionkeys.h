#pragma once
// The named controls of a window whose caption has no key in a language file's section: labels,
// buttons and group boxes with a text, the pages of tab widgets, the window itself, and the columns of
// its grids ("<name>.Caption" each).
#include "core/db/gridmodel.h"
#include "core/ui/gridview.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

inline QStringList MissingCaptionKeys(QWidget *window, const IniFile &language, const QString &section)
{
    QStringList names{window->objectName()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *button = qobject_cast<QAbstractButton *>(w);
        const bool captioned = (label && !label->text().isEmpty() && label->property("tag").toInt() != 1)
                               || (button && !button->text().isEmpty()) || qobject_cast<QGroupBox *>(w);
        // (The caption bar shows the window's own caption.)
        if (captioned && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))
            && w->objectName() != QLatin1String("L_Caption"))
            names << w->objectName();
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                names << tabs->widget(i)->objectName();
        if (auto *grid = qobject_cast<TGridView *>(w); grid && grid->gridModel())
            for (const TGridColumn &column : grid->gridModel()->columns())
                if (column.visible)
                    names << column.name;
    }
    QStringList missing;
    for (const QString &name : names)
        if (!name.isEmpty() && !language.hasKey(section, name + QStringLiteral(".Caption")))
            missing << name;
    missing.removeDuplicates();
    return missing;
}

// The texts a shown window says in Chinese: its title, its caption bar, labels, buttons and group
// boxes. A window of the English program must have none.
inline QStringList ShownChineseTexts(QWidget *window)
{
    const auto chinese = [](const QString &text) {
        for (const QChar c : text)
            if (c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF)
                return true;
        return false;
    };
    QStringList texts{window->windowTitle()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            texts << box->title();
    }
    QStringList found;
    for (const QString &text : texts)
        if (chinese(text))
            found << text;
    return found;
}

// A window checked for its captions in both language files (in its own section), then shown and kept
// as a picture in tests/artefacts/ as "<name>-<platform>.png".
inline void CheckCaptionsAndShoot(QWidget *window, const QString &section)
{
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(file));
        EXPECT_EQ(MissingCaptionKeys(window, language, section), QStringList()) << file;
    }
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    window->show();
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/%1-%2.png").arg(window->objectName(), QGuiApplication::platformName())));
    window->hide();
}
