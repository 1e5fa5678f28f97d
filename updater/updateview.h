#pragma once
#include <QString>

// What the updater's window shows; the session talks to the window only through this.
class UpdateView
{
public:
    virtual ~UpdateView() = default;
    virtual void addLine(const QString &line) = 0;    // a line added to the message box
    virtual void showReadme(const QString &text) = 0; // the message box replaced by the readme
    virtual void setStatus(const QString &text) = 0;  // the status line
    virtual void setProgress(qint64 position, qint64 maximum) = 0;
    virtual void setButtons(bool upgradeEnabled, bool exitEnabled) = 0;
};
