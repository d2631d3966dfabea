// Arbitrary bytes given as a WAV file: decoding ends cleanly, whatever the
// header claims.
#include "FuzzScratchFile.h"
#include "SoundFileReader.h"

#include <QFile>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = ScratchPath(".wav");
    if (!WriteScratch(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    {
        SoundFileReader reader(path);
        if (reader.isOpen()) {
            const int64_t frames = 512;
            std::vector<float> buffer(size_t(frames) * size_t(reader.channels() > 0 ? reader.channels() : 1));
            // A lying header may promise far more than the file holds; a cap keeps each run short.
            for (int chunks = 0; chunks < 4096 && reader.read(buffer.data(), frames) > 0; ++chunks) {
            }
        }
    }
    QFile::remove(path);
    return 0;
}
