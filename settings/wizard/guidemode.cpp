/*
 * Binds the page to the step record its inReturn and outReturn answer through.
 */
#include "settings/wizard/guidemode.h"

void TFrmGuideMode::csh(PStepResult p)
{
    psr = p;
    psr->canNext = false;
    psr->canExit = false;
    psr->resultStr.clear();
    psr->errStr.clear();
}
