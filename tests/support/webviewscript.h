#pragma once
// The value of a script run in a web view's page, as text once it has come back; empty when it has not
// within the deadline.
#include "core/ui/webview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <memory>
#include <optional>

inline QString EvaluateInPage(TWebView *view, const QString &script, int timeoutMs = 10000)
{
    // Shared with the callback, which may come after a deadline has passed.
    const auto value = std::make_shared<std::optional<QString>>();
    view->runJavaScript(script, [value](const QVariant &v) { *value = v.toString(); });
    const QDeadlineTimer deadline(timeoutMs);
    while (!value->has_value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return value->value_or(QString());
}
