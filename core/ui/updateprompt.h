#pragma once
#include <QDate>
#include <QString>
#include <functional>

// The end of the update check, run by the window's MyOnTerminate on the main thread whatever the
// outcome. When the server offered a newer version (the thread's upbl) the operator is asked whether
// to update now, with a box "do not remind me"; on OK startUpdater runs (the window clicks
// S_UpdateProg), and his answer is written to UpdateClient.ini in programDir (NeverPrompt 1 when the
// box was ticked, else 2; PromptDate today). In every case applyRights runs (ApplyOperatorRights on
// the window's ribbon).
void UpdateCheckEnded(bool upbl, const std::function<void()> &startUpdater, const std::function<void()> &applyRights,
                      const QString &programDir, QDate today = QDate::currentDate());
