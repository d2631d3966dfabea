#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Wakes the thread it was made on from any other thread, and calls the
// handler there. The wake-up goes through an eventfd rather than Qt's event
// queue, so that no object is handed from one thread to the other (Qt's
// hand-over is under a lock of its own that the thread sanitizer does not
// see); what the handler reads, the waker guards with a lock of its own.
// Wake-ups that come before the handler runs are one call.
class ThreadWakeUp : public QObject {
    Q_OBJECT

public:
    explicit ThreadWakeUp(std::function<void()> handler, QObject* parent = nullptr);
    ~ThreadWakeUp() override;

    // From any thread.
    void wake();

private:
    void onReadable();

    std::function<void()> FHandler;
    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
};
