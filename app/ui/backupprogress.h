#pragma once
#include "core/db/maintenance.h"

#include <QString>

class TFrmProcess;

// The backup's run shown in the progress window: its title, log, gauge and end. At the exit the
// window closes by itself a second after the end; otherwise the operator closes it.
class TProcessBackupProgress : public BackupProgress
{
public:
    TProcessBackupProgress(TFrmProcess *window, QString title);

    void start() override;
    void logLine(const QString &line) override;
    void gauge(int position, int maximum) override;
    void information(const QString &text) override;
    void finish(const QString &statusText, bool atExit) override;

private:
    TFrmProcess *m_window;
    QString m_title;
};
