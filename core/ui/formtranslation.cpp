/*
 * Puts the language's font and texts on a form and its child widgets, and sets up caption bars and
 * window dragging. TranslateForm handles the form's own font and title, then TranslateControls
 * goes through all descendants and picks the treatment by widget class. Each lookup passes the
 * text now shown as its default. InitCaptionBar copies the window title, so it has to run after
 * TranslateForm to show the translated one.
 */
#include "core/ui/formtranslation.h"

#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/ui/gridview.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

// Read when InitCaptionBar runs, so a later change does not reach caption bars already set up.
QColor CaptionBarTextColor = QColor(0x1e, 0x39, 0x5b);

namespace {
// Changes the family only; the widget's own size and weight stay.
void ApplyFontName(QWidget *widget)
{
    QFont font = widget->font();
    font.setFamily(FontSet.Name);
    widget->setFont(font);
}

QString Caption(const QString &section, const QString &name, const QString &current)
{
    return TranslateText(section, name + QStringLiteral(".Caption"), current);
}

// A carriage return left in would end up at the end of an item when ItemTexts splits at the line
// feeds.
QString PlainLines(const QString &text)
{
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The items of a list box or drop-down list: "<control>.Items.Text" of the form's section, or of the
// section and name given by the control's properties "itemsSection" and "itemsName" where the control
// is shared by forms of different sections.
QStringList ItemTexts(const QWidget *control, const QString &section, const QStringList &items)
{
    const QString ownSection = control->property("itemsSection").toString();
    const QString ownName = control->property("itemsName").toString();
    // Section and name fall back separately: a property that is not set reads as an empty string,
    // and the form's section or the control's object name takes its place.
    const QString text = TranslateText(ownSection.isEmpty() ? section : ownSection,
                                       (ownName.isEmpty() ? control->objectName() : ownName) + QStringLiteral(".Items.Text"),
                                       items.join(QLatin1Char('\n')));
    return PlainLines(text).split(QLatin1Char('\n'));
}

// A drop-down list of fixed choices takes its translated items; the choice stays. A list of another
// length (data, not choices) is left as it is.
void TranslateItems(QComboBox *combo, const QString &section)
{
    // An editable list may show text the operator typed, so it is left alone.
    if (combo->count() == 0 || combo->isEditable())
        return;
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    const QStringList translated = ItemTexts(combo, section, items);
    // The split keeps empty parts, so a final line break counts as an item: "A", "B" and a closing
    // break give three, and a list of two stays as it is.
    if (translated.size() != items.size())
        return;
    // Texts are replaced in place because clearing the list would lose the current choice.
    for (int i = 0; i < translated.size(); ++i)
        combo->setItemText(i, translated.at(i));
}
} // namespace

void FitButtonToCaption(QAbstractButton *button, const QFont &measureFont, int margin)
{
    // text() returns a copy, so the button keeps its "&" shortcut mark while the measured width
    // leaves it out.
    const int textWidth = QFontMetrics(measureFont).horizontalAdvance(button->text().remove(QLatin1Char('&')));
    // A caption 80 pixels wide on a button 20 high with margin 10 gives 80 + 20 + 10 = 110.
    button->resize(textWidth + button->height() + margin, button->height());
}

void TranslateForm(QWidget *form)
{
    const QString section = form->objectName();
    QFont formFont = form->font();
    formFont.setFamily(FontSet.Name);
    // A size of zero or less keeps the form's own point size.
    if (FontSet.Size > 0)
        formFont.setPointSize(FontSet.Size);
    // Set before the controls are translated, since TranslateControls measures check boxes and
    // radio buttons with this font.
    form->setFont(formFont);
    form->setWindowTitle(Caption(section, section, form->windowTitle()));
    TranslateControls(form, section);
}

void TranslateControls(QWidget *root, const QString &section)
{
    const QFont formFont = root->font();
    // The search is recursive, so controls nested in group boxes and tab pages are in this one
    // list.
    const QList<QWidget *> controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // A grid's columns carry their own names: "<column>.Caption".
        if (auto *grid = qobject_cast<TGridView *>(control)) {
            // Grids are handled before the name test, so one without an object name still gets its
            // column captions.
            if (grid->gridModel())
                grid->gridModel()->translateCaptions(section);
            continue;
        }
        const QString name = control->objectName();
        // Names beginning with "qt_" belong to Qt's internal parts, such as a scroll area's
        // viewport.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QTreeWidget *>(control) && control->property("treeEditor").toBool()) {
            ApplyFontName(control);
        } else if (auto *label = qobject_cast<QLabel *>(control)) {
            if (label->property("tag").toInt() == 1)
                continue;
            ApplyFontName(label);
            // Setting a text would remove the label's picture.
            if (label->pixmap().isNull())
                label->setText(Caption(section, name, label->text()));
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            ApplyFontName(check);
            check->setText(Caption(section, name, check->text()));
            FitButtonToCaption(check, formFont);
        } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            ApplyFontName(radio);
            radio->setText(Caption(section, name, radio->text()));
            FitButtonToCaption(radio, formFont);
        } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            // Check boxes and radio buttons are QAbstractButtons too, so their branches must stay
            // above this one, which does not resize.
            ApplyFontName(button);
            button->setText(Caption(section, name, button->text()));
        } else if (auto *list = qobject_cast<QListWidget *>(control)) {
            // Check lists keep their items: they hold data, not texts of the form.
            if (list->property("checkList").toBool())
                continue;
            ApplyFontName(list);
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->item(i)->text();
            // The texts are collected first because they serve as the default; clearing also drops
            // the selection.
            list->clear();
            list->addItems(ItemTexts(list, section, items));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget *page = tabs->widget(i);
                // A tab's caption is looked up by its page's object name; an unnamed page keeps
                // its tab text and font.
                if (page->objectName().isEmpty())
                    continue;
                ApplyFontName(page);
                tabs->setTabText(i, Caption(section, page->objectName(), tabs->tabText(i)));
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            ApplyFontName(combo);
            TranslateItems(combo, section);
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            ApplyFontName(group);
            group->setTitle(Caption(section, name, group->title()));
        }
    }
}

void InitCaptionBar(QWidget *form, QLabel *captionLabel, QLabel *captionPicture)
{
    captionLabel->setText(form->windowTitle());
    // The label takes its new width before it is centred: 100 wide in a form of 400 puts it at x =
    // 150.
    captionLabel->adjustSize();
    captionLabel->move((form->width() - captionLabel->width()) / 2, captionLabel->y());
    QPalette labelPalette = captionLabel->palette();
    labelPalette.setColor(QPalette::WindowText, CaptionBarTextColor);
    captionLabel->setPalette(labelPalette);

    const QString title = FindPathIgnoringCase(AppDir(), QStringLiteral("Images/Title.png"));
    if (QFile::exists(title)) {
        const QPixmap picture(title);
        // A file that does not load as an image leaves the label's present picture.
        if (!picture.isNull())
            captionPicture->setPixmap(picture);
    }

    QPalette formPalette = form->palette();
    formPalette.setColor(QPalette::Window, Qt::white);
    form->setPalette(formPalette);
    // Without this, a form embedded in another widget would not paint its white background.
    form->setAutoFillBackground(true);
}

bool StartWindowDrag(QWidget *window)
{
    QWidget *top = window ? window->window() : nullptr;
    // The window handle exists only once the native window has been created.
    if (!top || !top->windowHandle())
        return false;
    // A widget still grabbing the mouse would keep the events that the system's move needs.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return top->windowHandle()->startSystemMove();
}
