#pragma once
#include <QString>

// The interface the setup wizard fills in: it runs on the first start, modally, with the language just
// chosen. It returns false when the operator left it before its last step; the program then ends
// without being used.
class TSetupWizard
{
public:
    virtual ~TSetupWizard() = default;
    virtual bool run(const QString &language) = 0;
};
// The wizard in use; none until the setup subsystem registers one. Without it the first start only
// records that it happened ([System] firstTime) and goes on.
TSetupWizard *SetupWizard();
void SetSetupWizard(TSetupWizard *wizard);
