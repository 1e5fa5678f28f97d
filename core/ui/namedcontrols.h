#pragma once
// Named controls: the object name of a caption, button or editor is the language file's key of its
// text, so a form is translated by the names of its controls. Every form builds them with these.
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The texts are written in the source as UTF-8.
QLabel *NamedLabel(const char *name, const char *text, QWidget *parent = nullptr);
QPushButton *NamedButton(const char *name, const char *text, QWidget *parent = nullptr);
QCheckBox *NamedCheck(const char *name, const char *text, QWidget *parent = nullptr);
QRadioButton *NamedRadio(const char *name, const char *text, QWidget *parent = nullptr);
// maxLength 0: no limit.
QLineEdit *NamedEdit(const char *name, int maxLength, QWidget *parent = nullptr);
// The number editors take only the digits 0 to 9 and the decimal point; digitsOnly drops the point too.
void AcceptNumberKeys(QLineEdit *edit, bool digitsOnly = false);
