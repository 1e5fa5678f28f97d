#pragma once
#include "core/ui/tabpage.h"

// A page whose subsystem has not filled it in yet: it shows, centred, the caption of the ribbon item
// or tab that brings it (the main window keeps such labels in the window's language: see the
// "captionFrom" property).
class TPlaceholderPage : public TTabPage
{
public:
    TPlaceholderPage(const TPageContext &context, const QString &captionFrom, QWidget *parent = nullptr);
};

// Marks a label or a tab sheet to carry the caption of a ribbon item or tab (by name) in the
// window's language.
void CaptionFrom(QWidget *widget, const QString &ribbonName);
