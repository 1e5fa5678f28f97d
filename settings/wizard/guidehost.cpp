#include "settings/wizard/guidehost.h"

#include "core/settings.h"
#include "platform/inifile.h"
#include "core/login/pageaction.h"

#include <QDateTime>

TGuideHost::TGuideHost(OperatorInterface &op, TWizardContext &context, Hooks hooks)
    : m_op(op), m_context(context), m_hooks(std::move(hooks))
{
    m_markers.fill(MarkerLook::Empty);
}

void TGuideHost::csh(const QString &language)
{
    m_context.WizardLanguage = language;
}

TFrmGuideMode *TGuideHost::page(int step) const
{
    return step >= 1 && step <= StepCount ? m_pages.at(step - 1).get() : nullptr;
}

void TGuideHost::FormShow()
{
    m_steppnl = 0;
    // Markers 5 to 7 take their look when the opening run reaches marker 1.
    for (int i = 1; i <= 4; ++i)
        m_markers[i - 1] = MarkerLook::NotReached;
    ShowStep(1);
    m_timerOn = true;
}

void TGuideHost::ShowStep(int n)
{
    if (n < 1 || n > StepCount)
        return;
    // The departments step and everything after it work on the chosen database at the current
    // schema, whichever way the step is entered.
    if (n == DepartmentsStep && m_hooks.upgradeDatabase)
        m_hooks.upgradeDatabase();
    auto &slot = m_pages[n - 1];
    if (!slot && m_hooks.createPage)
        slot = m_hooks.createPage(n);
    if (!slot)
        return;
    m_currentPage = slot.get();
    m_currentStep = n;
    if (m_hooks.pageShown)
        m_hooks.pageShown(n, m_currentPage);
    m_currentPage->csh(&m_stepResult);
    m_currentPage->inReturn();
}

void TGuideHost::Next()
{
    // Next during the opening run would have no marker to run from: it waits until the run is over,
    // as it does during a step run, when the button is disabled anyway.
    if (m_stepdir != 0 || m_closeRequested || m_closed || !m_currentPage)
        return;
    m_currentPage->outReturn();
    if (m_stepResult.canExit) {
        m_op.Inform(m_context.WizardCaption, MessageSectionText("Msg220", "检测到数据库有数据,向导退出"),
                    InfoPicture::Information);
        m_closeRequested = true;
    }
    if (m_stepResult.canNext) {
        if (m_stepnum < StepCount)
            ShowStep(m_stepnum + 1);
        AnimateStep(+StepSpeed);
    } else {
        m_op.Inform(m_context.WizardCaption, m_stepResult.errStr, InfoPicture::Information);
    }
}

void TGuideHost::Back()
{
    if (m_stepdir != 0 || m_closeRequested || m_closed || m_stepnum <= 1)
        return;
    ShowStep(m_stepnum - 1);
    AnimateStep(-StepSpeed);
}

void TGuideHost::AnimateStep(int d)
{
    if (d == 0) {
        m_nextEnabled = true;
        m_backEnabled = m_stepnum != 1;
        m_contentHeight = ContentHeight;
        for (int i = 1; i <= StepCount; ++i)
            m_markers[i - 1] = i < m_stepnum    ? MarkerLook::Reached
                               : i == m_stepnum ? MarkerLook::Current
                                                : MarkerLook::NotReached;
        m_stepdir = 0;
        stopTimer();
        return;
    }
    m_contentHeight = 0;
    if (d > 0 && m_stepnum >= StepCount) {
        // The final run has no marker ahead: the content area stays collapsed.
        m_steppnl = 0;
    } else {
        const int target = m_stepnum + (d > 0 ? 1 : -1);
        const int ticks = (MarkerLeft.at(target - 1) - MarkerLeft.at(m_stepnum - 1)) / d;
        m_steppnl = ticks != 0 ? ContentHeight / ticks : ContentHeight;
    }
    m_nextEnabled = false;
    m_backEnabled = false;
    if (d < 0)
        m_markers[m_stepnum - 1] = MarkerLook::NotReached;
    m_stepdir = d;
    m_timerOn = true;
}

void TGuideHost::Tick()
{
    if (m_stepdir == 0) {
        stopTimer();
        return;
    }
    m_barWidth += m_stepdir;
    m_contentHeight += m_steppnl;
    if (m_barWidth + m_stepdir > TrackWidth || m_barWidth + m_stepdir < 0) {
        m_barWidth = m_stepdir > 0 ? TrackWidth : 0;
        m_stepdir = 0;
        stopTimer();
        m_closeRequested = true;
        return;
    }
    const int right = BarLeft + m_barWidth;
    for (int i = 1; i <= StepCount; ++i) {
        const int point = markerPoint(i);
        const bool arrived =
            m_stepdir > 0 ? right <= point && point < right + m_stepdir : right + m_stepdir < point && point <= right;
        if (arrived) {
            m_stepnum += m_stepdir > 0 ? 1 : -1;
            stopTimer();
            AnimateStep(0);
            break;
        }
    }
}

bool TGuideHost::FormClose()
{
    if (!m_closed) {
        m_closed = true;
        m_timerOn = false;
        // Written however the wizard ends, so that it runs once per installation.
        AttIni().writeString(QStringLiteral("System"), QStringLiteral("firstTime"),
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return m_stepnum >= StepCount;
}
