/*
 * Holds one setup wizard pointer, not owned here and null until set.
 */
#include "core/setupwizard.h"

namespace {
TSetupWizard *RegisteredWizard = nullptr;
}

TSetupWizard *SetupWizard()
{
    return RegisteredWizard;
}

void SetSetupWizard(TSetupWizard *wizard)
{
    RegisteredWizard = wizard;
}
