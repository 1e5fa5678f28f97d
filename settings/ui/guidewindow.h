#pragma once
// The first-run set-up wizard's window: the caption bar, the step bar with its seven markers and
// names, the content area where each step's page is docked, and Back and Next. The step machine
// (settings/wizard/guidehost.h) decides; the window draws it and its timer ticks it.
#include "core/ui/TCaptionDialog.h"
#include "core/ui/windowoperator.h"
#include "settings/wizard/guidehost.h"

#include <QPointer>
#include <array>
#include <map>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class TDM;
class TSetupWizard;

// The track, the bar and the markers, in the window's coordinates from its top.
class TStepBar : public QWidget
{
public:
    TStepBar(const TGuideHost &host, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TGuideHost &m_host;
};

class TFrmGuid : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmGuid(TDM &dm, QWidget *parent = nullptr);
    ~TFrmGuid() override;

    // The wizard's language, before the show.
    void csh(const QString &language);
    // After the window closed: whether step 7 had been reached, so the start-up goes on.
    bool startUpGoesOn() const { return m_goesOn; }
    TGuideHost &host() { return m_host; }
    // The page widget of a step; nullptr before the step was first entered.
    QWidget *pageWidget(int step) const;

    QWidget *pnl3 = nullptr;     // the frame of the content area
    QWidget *pnl2 = nullptr;     // the content area
    QPushButton *btn1 = nullptr; // Next
    QPushButton *btn3 = nullptr; // Back
    QTimer *tmr1 = nullptr;
    std::array<QLabel *, TGuideHost::StepCount> steplbl{};

public slots:
    void done(int result) override;

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    std::unique_ptr<TFrmGuideMode> createPage(int step);
    void dockPage(int step);
    void refresh();
    void afterAction();

    TDM &m_dm;
    TWindowOperator m_op;
    TWizardContext m_context;
    TGuideHost m_host;
    TStepBar *m_bar = nullptr;
    std::map<int, QPointer<QWidget>> m_pages;
    bool m_shown = false;
    bool m_goesOn = false;
};

// This wizard as the one the start-up runs on the first start.
std::unique_ptr<TSetupWizard> MakeSetupWizard();
