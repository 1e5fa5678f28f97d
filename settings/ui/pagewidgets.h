#pragma once
// Small builders the settings pages share: named controls (their object names are the language file's
// keys), the number-key filter and the statistics-rule editors of leave classes and work codes.
#include "core/ui/namedcontrols.h"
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


QSpinBox *NamedSpin(const char *name, const TSpinRange &range, QWidget *parent = nullptr);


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
