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
    // Destroyed at exit, after the player: its destructor lets the last file finish.
    static PulseSoundService service;
    return service;
}

void SetSoundService(SoundService* service)
{
    replacement.store(service, std::memory_order_release);
}
