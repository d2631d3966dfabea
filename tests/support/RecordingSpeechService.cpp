/*
 * A speech service that logs each spoken text, turn, query and preparation as a line and answers
 * with FAnswer. One mutex, FLock, guards all the changing state, and FChanged wakes both a held
 * speak() and a test waiting in WaitForCalls. Tests set the answer or the hold from their own
 * thread while the program's threads call in.
 */
#include "RecordingSpeechService.h"

RecordingSpeechService::RecordingSpeechService(std::function<QString()> context)
    : FContext(std::move(context))
{
    // Comes after FContext is initialised, since Note reads it as soon as calls arrive.
    SetSpeechService(this);
}

RecordingSpeechService::~RecordingSpeechService()
{
    SetSpeechService(nullptr);
}

// The caller must hold FLock. FContext runs under that lock too, so the hook must not call back
// into this object, or it would deadlock.
void RecordingSpeechService::Note(const QString& line)
{
    FCalls << (FContext ? line + QLatin1String(" | ") + FContext() : line);
    FChanged.notify_all();
}

SpeechService::Outcome RecordingSpeechService::speak(const QString& text, Urgency urgency,
                                                     const std::atomic<bool>& stopRequested)
{
    std::unique_lock<std::mutex> lock(FLock);
    // Noted before the wait, which releases FLock, so a test can see a held call with WaitForCalls
    // and then release or purge it.
    Note(QLatin1String("speak ") + text);
    FUrgencies.push_back(urgency);
    // Comparing counts lets a purge stop only the calls already waiting: one that enters at 2
    // stops when the count reaches 3, while a later call starts from 3 and is unaffected.
    const int purges = FPurges;
    // Setting stopRequested does not wake this wait by itself; it is looked at again when
    // something notifies FChanged, such as purge().
    FChanged.wait(lock, [&] { return !FHold || FPurges != purges || stopRequested.load(); });
    return FPurges != purges || stopRequested.load() ? Outcome::Stopped : FAnswer;
}

SpeechService::Outcome RecordingSpeechService::takeTurn(const std::function<std::chrono::milliseconds()>& hold,
                                                        Urgency urgency, const std::atomic<bool>&)
{
    std::unique_lock<std::mutex> lock(FLock);
    // Fixed on entry, so a SetAnswer during hold() does not change this turn. Any answer but Done
    // skips hold() and is noted as "turn 0".
    const Outcome answer = FAnswer;
    // As the real service, asks for the length only where it runs, without its lock.
    std::chrono::milliseconds length{0};
    if (answer == Outcome::Done) {
        lock.unlock();
        length = hold();
        lock.lock();
    }
    Note(QStringLiteral("turn %1").arg(qlonglong(length.count())));
    FUrgencies.push_back(urgency);
    return answer;
}

void RecordingSpeechService::endTurn()
{
    std::lock_guard<std::mutex> guard(FLock);
    Note(QStringLiteral("end turn"));
}

void RecordingSpeechService::purge()
{
    std::lock_guard<std::mutex> guard(FLock);
    ++FPurges;
    FChanged.notify_all();
}

bool RecordingSpeechService::answers()
{
    std::lock_guard<std::mutex> guard(FLock);
    Note(QStringLiteral("answers"));
    return FAnswer != Outcome::Unavailable;
}

void RecordingSpeechService::prepare(bool startService)
{
    std::lock_guard<std::mutex> guard(FLock);
    Note(startService ? QStringLiteral("prepare start") : QStringLiteral("prepare"));
}

void RecordingSpeechService::SetAnswer(Outcome answer)
{
    std::lock_guard<std::mutex> guard(FLock);
    FAnswer = answer;
}

void RecordingSpeechService::HoldSpeech(bool hold)
{
    std::lock_guard<std::mutex> guard(FLock);
    FHold = hold;
    FChanged.notify_all();
}

bool RecordingSpeechService::WaitForCalls(size_t count) const
{
    std::unique_lock<std::mutex> lock(FLock);
    // Lines of every kind count, so "answers" or "prepare" also brings the total nearer to count.
    return FChanged.wait_for(lock, std::chrono::seconds(5), [&] { return size_t(FCalls.size()) >= count; });
}

QStringList RecordingSpeechService::Calls() const
{
    std::lock_guard<std::mutex> guard(FLock);
    // A list of its own: a shared one would grow in place on the service's thread.
    QStringList calls;
    for (const QString& call : FCalls)
        calls << call;
    return calls;
}

std::vector<SpeechService::Urgency> RecordingSpeechService::Urgencies() const
{
    // Holds one entry for each speak and takeTurn line, in the order of those lines; other calls
    // add none.
    std::lock_guard<std::mutex> guard(FLock);
    return FUrgencies;
}
