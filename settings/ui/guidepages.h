#pragma once
// The pages of the set-up wizard's steps, each wiring its controls to its step's logic
// (settings/wizard/). Their object names are the language file's sections and keys.
#include "core/operatorinterface.h"

#include <QWidget>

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
};

TGuidePage *CreateCompanyPage(TFrmGSset &step, QWidget *parent);
TGuidePage *CreateDatabasePage(TFrmDataSet &step, OperatorInterface &op, QWidget *parent);
TGuidePage *CreateDepartmentsPage(TFrmBMset &step, QWidget *parent);
TGuidePage *CreateEmployeesPage(TFrmYGset &step, QWidget *parent);
