#pragma once

#include <QString>

#include <cstdint>

struct sf_private_tag;

// One sound file decoded by libsndfile into interleaved float frames,
// whatever its encoding (PCM of any width, float, ADPCM, u-law, A-law, GSM).
// Only a regular file opens: a named pipe would wait for a writer for ever,
// and a folder or a device is no sound either.
class SoundFileReader {
public:
    static constexpr int64_t AnySize = 0;

    // largestBytes: a file larger than that does not open (AnySize: any).
    explicit SoundFileReader(const QString& path, int64_t largestBytes = AnySize);
    // The file already open at descriptor, read from its start; the
    // descriptor stays the caller's. What was checked is then what is read,
    // whatever the name has come to mean since.
    explicit SoundFileReader(int descriptor, int64_t largestBytes = AnySize);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    bool isOpen() const { return FFile != nullptr; }
    // Why the file did not open.
    QString error() const { return FError; }
    int rate() const { return FRate; }
    int channels() const { return FChannels; }
    // libsndfile's container and encoding (SF_FORMAT_*).
    int format() const { return FFormat; }
    // As the header gives it.
    int64_t frames() const { return FFrames; }

    // Fills up to `frames` frames; returns how many, 0 at the end or on a decoding error.
    int64_t read(float* buffer, int64_t frames);
    // Why the last read stopped short of the end; empty when it did not.
    QString decodingError() const;

private:
    // Takes descriptor, which libsndfile closes.
    void open(int descriptor, int64_t largestBytes);

    sf_private_tag* FFile = nullptr;
    QString FError;
    int FRate = 0;
    int FChannels = 0;
    int FFormat = 0;
    int64_t FFrames = 0;
};
