#pragma once
// The pieces the terminal dialogs are built from: a body below the caption bar with a grid, and
// named labels, editors, lists and boxes whose captions the language file gives by their names.
#include "core/ui/TCaptionDialog.h"
#include "core/ui/namedcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace dialogparts {

// The area below the caption bar, laid out as a grid.
inline QGridLayout *Body(TCaptionDialog *dialog)
{
    auto *body = new QWidget(dialog);
    body->setGeometry(1, 30, dialog->width() - 2, dialog->height() - 31);
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    return grid;
}

inline QLabel *Label(QWidget *parent, const char *name, const QString &text)
{
    return Named(new QLabel(text, parent), name);
}

// allowed: the characters the editor takes (a character class such as "0-9."); empty takes any.
inline QLineEdit *Edit(QWidget *parent, const char *name, int maxLength, const char *allowed = nullptr)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(maxLength);
    if (allowed)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[%1]*").arg(QString::fromLatin1(allowed))), edit));
    return edit;
}

inline QComboBox *Combo(QWidget *parent, const char *name, const QStringList &items = {})
{
    auto *combo = Named(new QComboBox(parent), name);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

// New items, none selected.
inline void SetItems(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

inline QCheckBox *Check(QWidget *parent, const char *name, const QString &text)
{
    return Named(new QCheckBox(text, parent), name);
}

inline QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    return Named(new QPushButton(text, parent), name);
}

// A list's index, or no selection for one it does not have.
inline void SetIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Texts written in the source as UTF-8.
inline QStringList Texts(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// The key these dialogs swallow (it would open the window menu of the frame they do not have).
inline bool IsAltKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Alt;
}

// A row of buttons aligned to the right.
inline QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace dialogparts
