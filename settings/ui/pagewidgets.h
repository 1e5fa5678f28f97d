#pragma once
// Small builders the settings pages share: named controls (their object names are the language file's
// keys), the number-key filter and the statistics-rule editors of leave classes and work codes.
#include "settings/ruleeditors.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
struct TSpinRange;

template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *NamedLabel(const char *name, const char *text, QWidget *parent = nullptr);
QPushButton *NamedButton(const char *name, const char *text, QWidget *parent = nullptr);
QCheckBox *NamedCheck(const char *name, const char *text, QWidget *parent = nullptr);
QRadioButton *NamedRadio(const char *name, const char *text, QWidget *parent = nullptr);
QSpinBox *NamedSpin(const char *name, const TSpinRange &range, QWidget *parent = nullptr);
QLineEdit *NamedEdit(const char *name, int maxLength, QWidget *parent = nullptr);

// The number editors take only the digits 0 to 9 and the decimal point; digitsOnly drops the point too.
void AcceptNumberKeys(QLineEdit *edit, bool digitsOnly = false);

// A drop-down's entries from the language file ("<name>.Items.Text" of the section, one per line). The
// built-in entries stay when the key is missing or holds fewer lines: callers store the entry's index.
void TranslateDropDownItems(QComboBox *box, const QString &section);

// The unit drop-down's entries "分钟", "小时", "工作日".
void FillUnitNames(QComboBox *box);

// The statistics-rule editors of a leave class or work code, named with the given suffix ("2": T_Name2,
// T_count2, T_sr12, T_sr22, T_sr32, T_lj2, T_ac2) in a group box.
class TRuleEditorGroup
{
public:
    TRuleEditorGroup(const char *suffix, QWidget *parent);
    QGroupBox *box() const { return m_box; }
    TRuleEditors read() const;
    void show(const TRuleEditors &editors);

    QComboBox *unit;
    QLineEdit *count;
    QRadioButton *rounding[3];
    QCheckBox *addAll, *times;

private:
    QGroupBox *m_box;
};
