#pragma once
// The set-up wizard's step protocol. Each of the seven steps is a page that follows it: the host calls
// csh and then inReturn every time the page's step is entered (forward or back), and outReturn when the
// operator presses Next on it; the page answers through the one step record it was given.
#include <QString>

// The company profile typed on step 1, carried to the database step, which stores it in BasePara.
struct TRegResult
{
    QString Company;
    QString contacts;
    QString address;
    QString country;
    QString telephone;
    QString email;
    QString website;
};

// The current page's answer to the host.
struct TStepResult
{
    bool canNext = false; // the page allows Next
    bool canExit = false; // the page asks the host to end the wizard (the chosen database holds data)
    QString resultStr;    // cleared at every step entry
    QString errStr;       // what the host shows when Next is refused
    TRegResult regResult; // kept across entries: csh never clears it
};
using PStepResult = TStepResult *;

// What every page of one wizard shares: the language given to the wizard (the employee sheet
// template is named after it) and the caption of every information box it shows.
struct TWizardContext
{
    QString WizardLanguage;
    QString WizardCaption = QStringLiteral("System");
};

class TFrmGuideMode
{
public:
    virtual ~TFrmGuideMode() = default;

    // Starts a step entry: the page answers in p from now on; the flags and texts are reset, the
    // company profile stays.
    void csh(PStepResult p);
    // Next pressed on the page: allow (canNext), refuse (errStr) or ask to end the wizard (canExit).
    virtual void outReturn() {}
    // The page's step entered: its starting answer.
    virtual void inReturn() {}

protected:
    PStepResult psr = nullptr;
};
