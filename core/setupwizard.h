#pragma once
#include <QString>

// The interface the setup wizard fills in (the setup subsystem makes it, the program start holds it):
// it runs on the first start, modally, with the language just chosen. It returns false when the
// operator left it before its last step; the program then ends without being used.
class TSetupWizard
{
public:
    virtual ~TSetupWizard() = default;
    virtual bool run(const QString &language) = 0;
};
