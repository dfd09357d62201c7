#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the first modal window of type T that opens while `trigger`
// runs; false when none opened.
template<typename T> bool whileModal(const std::function<void()> &trigger, const std::function<void(T *)> &act)
{
    bool seen = false;
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window)
            return;
        answerer.stop();
        seen = true;
        act(window);
    });
    answerer.start();
    trigger();
    return seen;
}
