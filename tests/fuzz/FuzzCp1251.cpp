// Windows-1251 bytes survive a trip through the program's text, and text that
// fits the code page survives a trip through its bytes.
#include "TextCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString decoded = TextCodec::FromCp1251(bytes);
    if (TextCodec::ToCp1251(decoded) != bytes)
        std::abort();

    const QString text = QString::fromUtf8(bytes);
    if (TextCodec::FitsCp1251(text) && TextCodec::FromCp1251(TextCodec::ToCp1251(text)) != text)
        std::abort();
    if (TextCodec::UpperCase(text).size() < 0)
        std::abort();
    return 0;
}
