#include "SoundService.h"

#include "PulseSoundService.h"

#include <atomic>

namespace {
std::atomic<SoundService*> replacement { nullptr };
}

SoundService& CurrentSoundService()
{
    if (SoundService* service = replacement.load(std::memory_order_acquire))
        return *service;
    // Never destroyed: exit() (which Qt calls when the display goes away)
    // would run its destructor while the player's thread still plays through
    // it. The program itself puts one of its own here and ends it in order.
    static SoundService* const service = new PulseSoundService;
    return *service;
}

void SetSoundService(SoundService* service)
{
    replacement.store(service, std::memory_order_release);
}
