#pragma once
// The set-up wizard's host without its window: which step is current, the step bar's runs and the
// end of the wizard. The window TFrmGuid drives it (its timer calls Tick, its buttons Next and Back)
// and draws what it holds; tests drive it the same way.
//
// The bar grows along its track towards the marker of the next step. A run starts with Next or Back
// (5 pixels a tick; the content area grows from height 0 meanwhile) or with the first show (2 pixels a
// tick to marker 1, the content area at full height); it ends on the last tick before the bar's right
// end would pass its marker's point (the marker's left + 7). Next on step 7 runs the bar to the end
// of the track and closes the wizard. The step number changes only when a run arrives; the page of
// the target step is entered when the run starts.
#include "core/operatorinterface.h"
#include "settings/wizard/guidemode.h"

#include <array>
#include <functional>
#include <memory>

class TGuideHost
{
public:
    static constexpr int StepCount = 7;
    static constexpr int TrackLeft = 34;
    static constexpr int TrackWidth = 695;
    static constexpr int BarLeft = 18;
    static constexpr int ContentHeight = 400;
    static constexpr std::array<int, StepCount> MarkerLeft = {102, 190, 278, 367, 455, 543, 631};
    static constexpr int MarkerPointOffset = 7;
    static constexpr int OpeningSpeed = 2;
    static constexpr int StepSpeed = 5;
    // The step whose entry first upgrades the database the database step chose.
    static constexpr int DepartmentsStep = 3;

    enum class MarkerLook { Empty, NotReached, Reached, Current };

    struct Hooks
    {
        // Makes the page of a step (1 to 7) the first time the step is entered.
        std::function<std::unique_ptr<TFrmGuideMode>(int step)> createPage;
        // Brings the database the database step opened to the current schema; run on every entry of
        // step 3.
        std::function<void()> upgradeDatabase;
        // The page of a step entered: to the front, before its inReturn runs.
        std::function<void(int step, TFrmGuideMode *page)> pageShown;
    };

    TGuideHost(OperatorInterface &op, TWizardContext &context, Hooks hooks);

    // The wizard's language, given before the show.
    void csh(const QString &language);
    // Step 1 entered and the opening run started.
    void FormShow();
    void ShowStep(int n);
    // Next: the current page's outReturn decides. Ignored while a run is on (the opening run included)
    // and after the wizard was asked to close.
    void Next();
    // Back to the step before, without asking the page. Ignored while a run is on.
    void Back();
    // d = +5 or -5 starts a run to the neighbouring marker (or, from step 7 forward, to the track's
    // end); d = 0 ends a run: buttons, names and markers take the look of step stepnum.
    void AnimateStep(int d);
    // One timer tick while a run is on.
    void Tick();
    // The window is closing, whatever closed it: [System] firstTime is written. True when step 7 was
    // reached, so the start-up goes on; false when the program must end.
    bool FormClose();

    int stepnum() const { return m_stepnum; }
    int stepdir() const { return m_stepdir; }
    int steppnl() const { return m_steppnl; }
    int barWidth() const { return m_barWidth; }
    int contentHeight() const { return m_contentHeight; }
    bool timerOn() const { return m_timerOn; }
    bool nextEnabled() const { return m_nextEnabled; }
    bool backEnabled() const { return m_backEnabled; }
    // The wizard window should close once the current handler has finished.
    bool closeRequested() const { return m_closeRequested; }
    bool closed() const { return m_closed; }
    // The step whose page was entered last (0 before the first show) and that page.
    int currentStep() const { return m_currentStep; }
    TFrmGuideMode *CurrentStepPage() const { return m_currentPage; }
    TFrmGuideMode *page(int step) const;
    MarkerLook markerLook(int step) const { return m_markers.at(step - 1); }
    TStepResult &StepResult() { return m_stepResult; }
    const TWizardContext &context() const { return m_context; }

private:
    int markerPoint(int step) const { return MarkerLeft.at(step - 1) + MarkerPointOffset; }
    void stopTimer() { m_timerOn = false; }

    OperatorInterface &m_op;
    TWizardContext &m_context;
    Hooks m_hooks;
    TStepResult m_stepResult;
    std::array<std::unique_ptr<TFrmGuideMode>, StepCount> m_pages;
    std::array<MarkerLook, StepCount> m_markers{};
    TFrmGuideMode *m_currentPage = nullptr;
    int m_currentStep = 0;
    int m_stepnum = 0;
    int m_steppnl = 0;
    int m_stepdir = OpeningSpeed;
    int m_barWidth = 0;
    int m_contentHeight = ContentHeight;
    bool m_timerOn = false;
    bool m_nextEnabled = false;
    bool m_backEnabled = false;
    bool m_closeRequested = false;
    bool m_closed = false;
};
