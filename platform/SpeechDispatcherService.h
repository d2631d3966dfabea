#pragma once

#include "SpeechService.h"

#include <QString>

#include <chrono>
#include <memory>

// Speaks through speech-dispatcher, where screen readers such as Orca speak
// too, with libspeechd. Its messages take their place in speech-dispatcher's
// queue at the priority "message", as a screen reader's do, so neither cuts
// the other off; a turn is a silent message of that priority, which holds
// the others back while the program plays its own sounds.
//
// libspeechd waits for speech-dispatcher without a time limit, so every call
// of it runs on a thread of this service's own, and the callers wait for that
// thread with one: a speech-dispatcher that does not answer (stopped with
// SIGSTOP, or busy for good) is taken as gone after AnswerTimeout, its
// connection is shut so the thread gets free, and every call returns
// Unavailable at once for RetryAfter.
class SpeechDispatcherService final : public SpeechService {
public:
    // How long speech-dispatcher may take to answer a command.
    static constexpr std::chrono::milliseconds AnswerTimeout{500};
    // How long starting it may take (it loads its output modules).
    static constexpr std::chrono::milliseconds StartTimeout{5000};
    // How long a message waits behind the others' before it interrupts them
    // (the priority "important"): an alarm's, and anyone else's.
    static constexpr std::chrono::milliseconds AlarmWait{3000};
    static constexpr std::chrono::milliseconds LongestWait{60000};
    // While a message is waiting or being said, speech-dispatcher is asked
    // this often whether it still answers.
    static constexpr std::chrono::milliseconds LivenessInterval{1000};
    static constexpr std::chrono::milliseconds RetryAfter{30000};
    // No turn holds the others back for longer, whatever the caller asks:
    // a clock that is itself stopped must not keep a screen reader silent.
    static constexpr std::chrono::milliseconds LongestHold{15000};

    // The path of speech-dispatcher's socket; empty for where libspeechd
    // looks (SPEECHD_ADDRESS, else the session's runtime folder).
    explicit SpeechDispatcherService(const QString& socketPath = QString());
    // Does not wait for a speech-dispatcher that does not answer.
    ~SpeechDispatcherService() override;

    SpeechDispatcherService(const SpeechDispatcherService&) = delete;
    SpeechDispatcherService& operator=(const SpeechDispatcherService&) = delete;

    Outcome speak(const QString& text, Urgency urgency, const std::atomic<bool>& stopRequested) override;
    Outcome takeTurn(const std::function<std::chrono::milliseconds()>& hold, Urgency urgency,
                     const std::atomic<bool>& stopRequested) override;
    void endTurn() override;
    void purge() override;
    bool answers() override;
    void prepare(bool startService) override;

    class Session;

private:
    std::shared_ptr<Session> FSession;
};
