#pragma once
// The named controls of a window whose caption has no key in a language file's section: labels,
// buttons and group boxes with a text, the pages of tab widgets, the window itself, and the columns of
// its grids ("<name>.Caption" each).
#include "core/db/gridmodel.h"
#include "core/ui/gridview.h"
#include "platform/inifile.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

inline QStringList MissingCaptionKeys(QWidget *window, const IniFile &language, const QString &section)
{
    QStringList names{window->objectName()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *button = qobject_cast<QAbstractButton *>(w);
        const bool captioned = (label && !label->text().isEmpty() && label->property("tag").toInt() != 1) ||
                               (button && !button->text().isEmpty()) || qobject_cast<QGroupBox *>(w);
        // (The caption bar shows the window's own caption.)
        if (captioned && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
            w->objectName() != QLatin1String("L_Caption"))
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
