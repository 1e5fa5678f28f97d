#pragma once
#include "core/ui/TCaptionDialog.h"
#include "updater/updatesession.h"
#include "updater/updateview.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The updater's one window: the readme and the check's messages, the progress of the current request,
// the status line, and the buttons "Upgrade" and "Cancel". It checks for a new version when it first
// shows and upgrades when "Upgrade" is pressed; closing it ends the program.
class TFrmUpdate : public TCaptionDialog, public UpdateView
{
    Q_OBJECT
public:
    explicit TFrmUpdate(UpdaterSettings settings, UpdateSessionOptions options = {}, QWidget *parent = nullptr);

    QWidget *pnl1 = nullptr;
    QLabel *imgI_Caption = nullptr;
    QLabel *lblL_Caption = nullptr;
    QLabel *imgI_Caption2 = nullptr;
    QLabel *Image1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *S_update = nullptr;
    QPushButton *S_exit = nullptr;

    UpdateSession &session() { return m_session; }
    bool busy() const { return m_busy; }

    // The language's font and texts.
    void TranslateForm();
    // Before the window shows: completes an upgrade that was cut short and starts the main program.
    // Installed: nothing is left to show. When something could not be put in place the window shows
    // it instead of checking again. Nothing when no upgrade was cut short.
    std::optional<UpdateSession::UpgradeResult> FinishInterruptedUpgrade();

    void addLine(const QString &line) override;
    void showReadme(const QString &text) override;
    void setStatus(const QString &text) override;
    void setProgress(qint64 position, qint64 maximum) override;
    void setButtons(bool upgradeEnabled, bool exitEnabled) override;

public slots:
    void reject() override;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormActivate();
    void S_UpdateClick();
    // Runs a long step; a close asked for meanwhile takes effect once it has returned.
    template <typename Step> void RunStep(Step step);

    UpdateSession m_session;
    bool m_busy = false;
    bool m_closeRequested = false;
    bool m_checkStarted = false;
};
