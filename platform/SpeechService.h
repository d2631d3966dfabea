#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// What the program asks of the desktop's speech service, through which
// screen readers speak: say a text in the listener's own voice, and take
// turns with the other programs that speak there, so that the clock never
// talks over a screen reader. Calls that wait are made on the player's
// threads, never on the window's. The player reaches it only through
// CurrentSpeechService(), so tests can put a stand-in there.
class SpeechService {
public:
    enum class Urgency {
        Announcement, // waits while the others speak
        Alarm,        // waits a few seconds at most, then interrupts them
    };

    enum class Outcome {
        Done,        // said to its end, or the turn is ours
        Stopped,     // cut off by purge() or by the caller's stop flag
        Unavailable, // no service to speak through, or it did not answer in time
    };

    virtual ~SpeechService() = default;

    // Says the text as one message, in Russian with the user's voice and
    // rate, once what the others have the service say ahead of it has been
    // said. Returns when it has been said, was stopped, or cannot be: then
    // the caller plays its recordings instead. May start the service.
    virtual Outcome speak(const QString& text, Urgency urgency, const std::atomic<bool>& stopRequested) = 0;

    // For sounds that the program plays itself: returns once nothing that
    // the others have the service say is being said or waiting ahead, and
    // keeps what they send from then on waiting for as long as hold() says
    // the sounds take, or until endTurn(). hold is asked only where the
    // service runs, on the caller's thread. Unavailable at once where no
    // service runs (nobody can be speaking through it), or when it does not
    // answer: the caller plays at once. Never starts the service.
    virtual Outcome takeTurn(const std::function<std::chrono::milliseconds()>& hold, Urgency urgency,
                             const std::atomic<bool>& stopRequested) = 0;
    // Lets the others speak again. Returns at once.
    virtual void endTurn() = 0;

    // Ends at once what the program has the service say or hold; a call
    // waiting in speak() or takeTurn() returns Stopped. Returns at once.
    virtual void purge() = 0;

    // Whether the service answers now, started where it does not run: as
    // long as speak() waits for its first answer at most.
    virtual bool answers() = 0;

    // Makes ready for a call a second or two later (the connection, the
    // service itself when startService), so that it starts at once.
    // Returns at once.
    virtual void prepare(bool startService) = 0;
};

SpeechService& CurrentSpeechService();
// nullptr puts the speech-dispatcher service back. Not owned.
void SetSpeechService(SpeechService* service);
