#pragma once
#include <QIcon>
#include <QString>

// Icons by their freedesktop names ("document-save", "help-about"), from the copies of the Adwaita
// theme that the build puts into the program's resources (core/ui/icons.cmake lists them): the look
// does not depend on the desktop's theme. An unknown name gives a null icon.
QIcon StandardIcon(const QString &name);

// The icon name of a ribbon item (command or quick-access button) as core/ribbondeclaration.h
// declares it; empty for an editor.
QString RibbonIconName(const QString &item);
