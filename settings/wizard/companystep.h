#pragma once
// Step 1 of the set-up wizard: the company profile. Company, contact person, country and e-mail are
// required; the profile is only carried in the step record, to the database step, which stores it.
#include "settings/wizard/guidemode.h"

class TFrmGSset : public TFrmGuideMode
{
public:
    // Next refused with "Msg214" until the required fields are filled.
    void inReturn() override;
    // The typed fields copied as typed into the step record's profile when the four required ones are
    // not empty (blanks count as filled).
    void outReturn() override;

    // What the page's fields hold.
    TRegResult typed;
};
