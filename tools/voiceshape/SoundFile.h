#pragma once

#include <QString>

#include <sndfile.h>

// A sound file of the user's opened for libsndfile with the clock's own
// guards: only a regular file (a named pipe would wait for a writer for ever,
// a device never ends) and no larger than any word could be.
class SoundFile {
public:
    static constexpr qint64 kLargestFile = 32 << 20;

    explicit SoundFile(const QString& path);
    // The file already open at descriptor, read from its start; the
    // descriptor stays the caller's. What was checked is then what is read,
    // whatever the name has come to mean since.
    explicit SoundFile(int descriptor);
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool isOpen() const { return FFile != nullptr; }
    QString error() const { return FError; }
    const SF_INFO& info() const { return FInfo; }
    SNDFILE* handle() const { return FFile; }

private:
    // Takes descriptor, which libsndfile closes.
    void open(int descriptor);

    SNDFILE* FFile = nullptr;
    SF_INFO FInfo{};
    QString FError;
};
