#pragma once

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

// Requests from outside the program to end it: SIGTERM and SIGHUP, which is
// how most sessions end the programs still running at log-out, and the
// session manager's end of the session (the application's quit). While the
// object lives, each runs the given exit command on the UI thread instead of
// ending the program on the spot with its settings unsaved. One at a time.
// Each also sets the exit deadline: the program ends within DeadlineMs,
// whatever holds the exit command.
class TerminationRequests : public QObject {
    Q_OBJECT

public:
    // Well within the few seconds a session waits before it kills what is left.
    static constexpr int DeadlineMs = 1800;

    explicit TerminationRequests(std::function<void()> exitCommand);
    ~TerminationRequests() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();

    std::function<void()> FExitCommand;
    // The handler only writes the signal's number into the pipe; the read
    // end wakes the event loop.
    int FPipe[2] = {-1, -1};
    QSocketNotifier* FNotifier = nullptr;
    struct sigaction FPreviousTerm {};
    struct sigaction FPreviousHup {};
};
