/*
 * Builds a page with one centred label and no text of its own. CaptionFrom only stores the ribbon
 * name as a property on the page and the label; the caption has to be set from it elsewhere.
 */
#include "core/ui/placeholderpage.h"

#include <QLabel>
#include <QVBoxLayout>

TPlaceholderPage::TPlaceholderPage(const TPageContext &context, const QString &captionFrom, QWidget *parent)
    : TTabPage(context, parent)
{
    CaptionFrom(this, captionFrom);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    CaptionFrom(label, captionFrom);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #8a96a8; font-size: 16px;"));
    layout->addWidget(label);
}

void CaptionFrom(QWidget *widget, const QString &ribbonName)
{
    widget->setProperty("captionFrom", ribbonName);
}
