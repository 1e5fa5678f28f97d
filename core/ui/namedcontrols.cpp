/*
 * Small factories that create a Qt control, give it its text and parent, and pass it through
 * Named, which returns the same pointer with its type kept. With a null parent the caller has to
 * place or own the control.
 */
#include "core/ui/namedcontrols.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

QLabel *NamedLabel(const char *name, const char *text, QWidget *parent)
{
    return Named(new QLabel(QString::fromUtf8(text), parent), name);
}

QPushButton *NamedButton(const char *name, const char *text, QWidget *parent)
{
    return Named(new QPushButton(QString::fromUtf8(text), parent), name);
}

QCheckBox *NamedCheck(const char *name, const char *text, QWidget *parent)
{
    return Named(new QCheckBox(QString::fromUtf8(text), parent), name);
}

QRadioButton *NamedRadio(const char *name, const char *text, QWidget *parent)
{
    return Named(new QRadioButton(QString::fromUtf8(text), parent), name);
}

QLineEdit *NamedEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    // Zero or a negative length leaves Qt's own default limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

void AcceptNumberKeys(QLineEdit *edit, bool digitsOnly)
{
    // This filters characters, not numbers: an empty text and "1.2.3" both match, so readers of
    // the field still have to parse it.
    const QRegularExpression keys(digitsOnly ? QStringLiteral("[0-9]*") : QStringLiteral("[0-9.]*"));
    edit->setValidator(new QRegularExpressionValidator(keys, edit));
}
