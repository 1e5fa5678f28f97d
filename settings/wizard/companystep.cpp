#include "settings/wizard/companystep.h"

#include "core/login/pageaction.h"

void TFrmGSset::inReturn()
{
    psr->canNext = false;
    psr->errStr = MessageSectionText("Msg214", "*号信息必填");
}

void TFrmGSset::outReturn()
{
    if (typed.Company.isEmpty() || typed.email.isEmpty() || typed.contacts.isEmpty() || typed.country.isEmpty())
        return;
    psr->regResult = typed;
    psr->canNext = true;
}
