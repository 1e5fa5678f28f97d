#pragma once
#include "migration/migrationrun.h"
#include "migration/migrationview.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The migration tool's window: the region, company code and password, the five kinds to upload, the
// progress of the current phase, Start and Cancel, and the log. Closing it during a run cancels the run
// and closes once the run has stopped.
class TFrmCirrolift : public QWidget, public MigrationView
{
    Q_OBJECT
public:
    explicit TFrmCirrolift(MigrationSettings settings, MigrationOptions options = {}, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *CB_fwq = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *E_gsbh = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *E_txmm = nullptr;
    QCheckBox *C_bm = nullptr, *C_ry = nullptr, *C_mb = nullptr, *C_zp = nullptr, *C_jl = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    const MigrationSettings &settings() const { return m_settings; }
    bool running() const { return m_run.running(); }

    void TranslateForm();
    void Button1Click();
    void Button2Click() { m_run.cancel(); }
    void C_bmClick();
    void SpeedButton1Click();
    // The help picture for the current language, by the file name the system delivers.
    QString HelpPicturePath() const;

    void runStarted() override;
    void logLine(const QString &line) override;
    void setProgress(int position, int maximum) override;
    bool phaseTicked(MigrationPhase phase) override;
    void processMessages() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowRunMessage(const QString &key, const QString &defaultText);

    MigrationSettings m_settings;
    MigrationRun m_run;
    bool m_closeAfterRun = false;
};
