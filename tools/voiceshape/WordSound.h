#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A recording in memory, interleaved float frames in -1..1.
struct WordSound {
    // No word's file is larger: a larger one is not read.
    static constexpr int64_t LargestFile = 32 << 20;

    int rate = 0;
    int channels = 0;
    std::vector<float> samples;

    static std::optional<WordSound> Load(const QString& path, QString& error);
    // From the file open at descriptor (see SoundFileReader).
    static std::optional<WordSound> Load(int descriptor, QString& error);
    // subtype: libsndfile's encoding, SF_FORMAT_PCM_16 or SF_FORMAT_FLOAT.
    bool Save(const QString& path, int subtype, QString& error) const;
    // Into the empty file open for writing at descriptor, which stays the caller's.
    bool Save(int descriptor, int subtype, QString& error) const;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double Seconds() const { return rate > 0 ? double(Frames()) / rate : 0; }
    size_t FramesIn(double seconds) const { return size_t(seconds * rate + 0.5); }
    // The loudest channel's magnitude at one frame.
    float Peak(size_t frame) const;
    // Frames [begin, end) kept, the rest dropped.
    void Keep(size_t begin, size_t end);
};
