#include "SpeechService.h"

#include "SpeechDispatcherService.h"

#include <atomic>

namespace {
std::atomic<SpeechService*> replacement{nullptr};
}

SpeechService& CurrentSpeechService()
{
    if (SpeechService* service = replacement.load(std::memory_order_acquire))
        return *service;
    // Never destroyed, as the sound service: a play thread may still wait in
    // it when exit() runs the static destructors.
    static SpeechService* const service = new SpeechDispatcherService;
    return *service;
}

void SetSpeechService(SpeechService* service)
{
    replacement.store(service, std::memory_order_release);
}
