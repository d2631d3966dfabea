#pragma once

#include "SpeechService.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

// Stands in for the desktop's speech service from its construction to its
// end: notes each call as a line ("speak сейчас пять", "turn 1300",
// "end turn", "purge", "prepare start"), with what the given hook says at
// that moment (how many files had begun, say), and answers as told.
class RecordingSpeechService : public SpeechService {
public:
    explicit RecordingSpeechService(std::function<QString()> context = {});
    ~RecordingSpeechService() override;

    Outcome speak(const QString& text, Urgency urgency, const std::atomic<bool>& stopRequested) override;
    Outcome takeTurn(const std::function<std::chrono::milliseconds()>& hold, Urgency urgency,
                     const std::atomic<bool>& stopRequested) override;
    void endTurn() override;
    void purge() override;
    // Noted as "answers"; true unless the answer is Unavailable.
    bool answers() override;
    void prepare(bool startService) override;

    // What speak() and takeTurn() answer; Done unless told.
    void SetAnswer(Outcome answer);
    // While held, speak() waits until released or purged (then Stopped).
    void HoldSpeech(bool hold);
    // Until at least count lines are there; false on time-out.
    bool WaitForCalls(size_t count) const;

    QStringList Calls() const;
    std::vector<Urgency> Urgencies() const;

private:
    void Note(const QString& line);

    const std::function<QString()> FContext;
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    QStringList FCalls;
    std::vector<Urgency> FUrgencies;
    Outcome FAnswer = Outcome::Done;
    bool FHold = false;
    int FPurges = 0;
};
