/*
 * Turns the calls of a running backup into changes of the progress window. The window pointer is
 * borrowed and may be null; the run then goes on without a display, though information still shows
 * its box.
 */
#include "app/ui/backupprogress.h"

#include "core/language.h"
#include "core/messagepump.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmProcess.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

TProcessBackupProgress::TProcessBackupProgress(TFrmProcess *window, QString title) : m_window(window), m_title(std::move(title))
{
    // The button caption may carry a line break; the title is one line.
    m_title.replace(QStringLiteral("\r\n"), QString()).replace(QLatin1Char('\n'), QString());
}

void TProcessBackupProgress::start()
{
    if (!m_window)
        return;
    m_window->Memo1->clear();
    m_window->setWindowTitle(m_title);
    m_window->Label1->setText(m_title);
    m_window->AddLog(m_title + QStringLiteral("..."));
    // The stop button is off from here on; the exit button comes back in information, or in finish
    // when the program is not exiting.
    m_window->S_Stop->setEnabled(false);
    m_window->show();
    m_window->repaint();
}

void TProcessBackupProgress::logLine(const QString &line)
{
    if (m_window)
        m_window->Memo1->appendPlainText(line);
}

void TProcessBackupProgress::gauge(int position, int maximum)
{
    if (!m_window)
        return;
    // The maximum goes first because QProgressBar ignores a value outside its range.
    m_window->Gauge1->setMaximum(maximum);
    m_window->Gauge1->setValue(position);
    m_window->repaint();
}

void TProcessBackupProgress::information(const QString &text)
{
    ShowInfo(MsgBoxCaption, text, 3);
    if (m_window)
        m_window->S_Exit->setEnabled(true);
}

void TProcessBackupProgress::finish(const QString &statusText, bool atExit)
{
    if (m_window && !statusText.isEmpty()) {
        m_window->Label1->setText(statusText);
        m_window->repaint();
    }
    if (!m_window)
        return;
    if (atExit) {
        // The pause keeps the final status readable for a second while messages are still handled;
        // the window is hidden, not deleted.
        DelayWithMessages(1000);
        m_window->hide();
    } else {
        m_window->S_Exit->setEnabled(true);
    }
}
