#pragma once

#include <QString>

#include <optional>

// How a sound file is stored, as libsndfile reads it: two files play as one
// continuous stream only when these agree.
struct SampleFormat {
    int rate = 0;
    int channels = 0;
    int format = 0; // container and encoding, as libsndfile names them

    // Reads the whole file: a header that opens but data that does not decode
    // to the frames it announces counts as undecodable too. Empty, with the
    // reason in error, when it does not decode.
    static std::optional<SampleFormat> Decode(const QString& path, QString& error);
    // The same for the file open at descriptor, read from its start.
    static std::optional<SampleFormat> Decode(int descriptor, QString& error);

    bool IsWav() const;
    QString Container() const; // libsndfile's name for the container, "WAV (Microsoft)" and the like
    QString Describe() const;  // rate, channels, container and encoding

    bool operator<(const SampleFormat& other) const;
    bool operator==(const SampleFormat& other) const;
    bool operator!=(const SampleFormat& other) const { return !(*this == other); }
};
