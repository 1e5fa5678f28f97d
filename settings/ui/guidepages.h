#pragma once
// The pages of the set-up wizard's steps, each wiring its controls to its step's logic
// (settings/wizard/). Their object names are the language file's sections and keys.
#include "core/operatorinterface.h"

#include <QWidget>
#include <utility>

class TFrmGSset;
class TFrmDataSet;
class TFrmBMset;
class TFrmYGset;

class TGuidePage : public QWidget
{
public:
    using QWidget::QWidget;
    // Shows what the step's logic holds after it changed outside the page (an entry of the step).
    virtual void refresh() {}

protected:
    // The window asks for refresh after every action and tick; a page that shows its step afresh only
    // when the step was entered asks this with the step's count of entries: true once per entry.
    bool newEntry(int entries)
    {
        if (m_shownEntry == entries)
            return false;
        m_shownEntry = entries;
        return true;
    }
    // True the first time only: the captions come from the language file once the window is up.
    bool firstTranslation() { return !std::exchange(m_translated, true); }

private:
    int m_shownEntry = 0;
    bool m_translated = false;
};

TGuidePage *CreateCompanyPage(TFrmGSset &step, QWidget *parent);
TGuidePage *CreateDatabasePage(TFrmDataSet &step, OperatorInterface &op, QWidget *parent);
TGuidePage *CreateDepartmentsPage(TFrmBMset &step, QWidget *parent);
TGuidePage *CreateEmployeesPage(TFrmYGset &step, QWidget *parent);
