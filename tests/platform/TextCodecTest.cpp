#include "TextCodec.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

// The C library's own Windows-1251 table, as an independent reference;
// returns false for a byte it does not define.
bool IconvDecode(unsigned char byte, QString& result)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (ok)
        result = QString::fromUtf8(out, static_cast<qsizetype>(sizeof out - outLeft));
    return ok;
}

} // namespace

// Catches a wrong or shifted entry anywhere in the code-page table.
TEST(TextCodec, EveryByteMatchesTheSystemTable)
{
    QString probe;
    if (!IconvDecode('A', probe))
        GTEST_SKIP() << "iconv has no CP1251";
    for (int byte = 0; byte < 256; ++byte) {
        QString expected;
        const QString decoded = TextCodec::FromCp1251(QByteArray(1, char(byte)));
        if (IconvDecode(static_cast<unsigned char>(byte), expected)) {
            EXPECT_EQ(decoded, expected) << "byte 0x" << std::hex << byte;
        } else {
            // Only 0x98 is undefined; it passes through as U+0098, as on Windows.
            EXPECT_EQ(byte, 0x98);
            EXPECT_EQ(decoded, QString(QChar(0x98)));
        }
    }
}

// Catches the characters a Russian settings file most often holds being mapped wrongly.
TEST(TextCodec, NamedCharacters)
{
    const struct { unsigned char byte; const char* utf8; } cases[] = {
        {0x80, "Ђ"}, {0x81, "Ѓ"}, {0x82, "‚"}, {0x83, "ѓ"}, {0x84, "„"}, {0x85, "…"},
        {0x88, "€"}, {0x8A, "Љ"}, {0x96, "–"}, {0x97, "—"}, {0x99, "™"}, {0xA0, "\u00A0"},
        {0xA8, "Ё"}, {0xAB, "«"}, {0xB8, "ё"}, {0xB9, "№"}, {0xBB, "»"}, {0xBF, "ї"},
        {0xC0, "А"}, {0xDF, "Я"}, {0xE0, "а"}, {0xFF, "я"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(TextCodec::FromCp1251(QByteArray(1, char(c.byte))), text) << c.utf8;
        EXPECT_EQ(TextCodec::ToCp1251(text), QByteArray(1, char(c.byte))) << c.utf8;
    }
}

// Catches a byte that does not survive a read and a write unchanged.
TEST(TextCodec, AllBytesRoundTrip)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = TextCodec::FromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_TRUE(TextCodec::FitsCp1251(text));
    EXPECT_EQ(TextCodec::ToCp1251(text), all);
}

// Catches text that the code page cannot hold being taken for text it can.
TEST(TextCodec, FitsAndReplacement)
{
    const struct { const char* utf8; bool fits; const char* cp1251; } cases[] = {
        {"Планёрка в 9:00", true, "\xCF\xEB\xE0\xED\xB8\xF0\xEA\xE0 \xE2 9:00"},
        {"C:\\Programs\\Horalia\\voicelib\\bell3.wav", true, "C:\\Programs\\Horalia\\voicelib\\bell3.wav"},
        {"", true, ""},
        {"東京", false, "??"},
        {"Ω", false, "?"},
        {"é", false, "?"},                       // Latin-1 but not in 1251
        {"a\xF0\x9F\x94\x94z", false, "a?z"},   // one character beyond the BMP, one "?"
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(TextCodec::FitsCp1251(text), c.fits) << c.utf8;
        EXPECT_EQ(TextCodec::ToCp1251(text), QByteArray(c.cp1251)) << c.utf8;
    }
}

// Catches upper-casing that leaves Cyrillic letters (or ё) alone.
TEST(TextCodec, UpperCaseFoldsCyrillicAndLatin)
{
    EXPECT_EQ(TextCodec::UpperCase(QString::fromUtf8("voicelib\\bell0.wav")), QString::fromUtf8("VOICELIB\\BELL0.WAV"));
    EXPECT_EQ(TextCodec::UpperCase(QString::fromUtf8("планёрка Ёж ђ")), QString::fromUtf8("ПЛАНЁРКА ЁЖ Ђ"));
    EXPECT_EQ(TextCodec::UpperCase(QString::fromUtf8("12:30 - №5")), QString::fromUtf8("12:30 - №5"));
}
