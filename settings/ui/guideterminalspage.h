#pragma once
// The page of the set-up wizard's terminals step: the search list, the set-up of a found terminal and
// the addition of a terminal, on three tabs wired to the step's logic (settings/wizard/terminalsstep.h).
#include "settings/ui/guidepages.h"

class TFrmSBset;

TGuidePage *CreateTerminalsPage(TFrmSBset &step, QWidget *parent);
