#pragma once
// The built-in captions of the ribbon's tabs, bars and items by name, as core/ribbondeclaration.h
// declares them; the language files translate them by "<name>.Caption".
#include <QHash>
#include <QString>

const QHash<QString, QString> &RibbonCaptions();
