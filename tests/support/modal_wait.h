#pragma once
// Modal dialogs block the test's thread in exec(): the test says beforehand what to do with the next
// one, which a timer finds among the top-level windows once it is shown. Every wait has a deadline.
// The kind is found by its C++ type, so that dialogs without a meta-object of their own are found too.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class Dialog> void OnNextModal(std::function<void(Dialog *)> act, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, act, deadline] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start();
}
