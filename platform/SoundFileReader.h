#pragma once

#include <QString>

#include <cstdint>

struct sf_private_tag;

// One sound file decoded by libsndfile into interleaved float frames,
// whatever its encoding (PCM of any width, float, ADPCM, u-law, A-law, GSM).
class SoundFileReader {
public:
    explicit SoundFileReader(const QString& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    bool isOpen() const { return FFile != nullptr; }
    int rate() const { return FRate; }
    int channels() const { return FChannels; }
    // As the header gives it.
    int64_t frames() const { return FFrames; }

    // Fills up to `frames` frames; returns how many, 0 at the end or on a decoding error.
    int64_t read(float* buffer, int64_t frames);

private:
    sf_private_tag* FFile = nullptr;
    int FRate = 0;
    int FChannels = 0;
    int64_t FFrames = 0;
};
