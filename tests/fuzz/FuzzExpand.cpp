// Any token list and any moment text: ExpandTokens never throws or crashes,
// returns false exactly for an empty list or an unreadable moment, and then
// leaves the output untouched.
#include "Dtunit.h"
#include "TextCodec.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsReadableMoment(const QString& text)
{
    static const QRegularExpression layout(
        QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    // The $ would also match before a final line break, but the caller has already split the text
    // at those.
    const QRegularExpressionMatch m = layout.match(text);
    if (!m.hasMatch())
        return false;
    const int year = m.captured(3).toInt();
    // The layout admits impossible values: 29.02.2023 matches it but QDate rejects it, while
    // 29.02.2024 23:59:59 passes and an hour of 24 does not.
    return year >= 1 && QDate(year, m.captured(2).toInt(), m.captured(1).toInt()).isValid()
        && m.captured(4).toInt() < 24 && m.captured(5).toInt() < 60 && m.captured(6).toInt() < 60;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Splitting empty text gives a list of one empty string, so the empty list needs its own case.
    QStringList tokens = size == 0 ? QStringList() : text.split(QLatin1Char('\n'));
    // Worked out before the call, because ExpandTokens may rewrite the tokens in place.
    const bool expected = !tokens.isEmpty() && IsReadableMoment(TextCodec::UpperCase(tokens.first()));

    // A marker rather than an empty string, so that a failing call that clears the output is
    // noticed too.
    const QString before = QStringLiteral("untouched");
    QString output = before;
    bool result = false;
    try {
        result = ExpandTokens(tokens, output);
    } catch (...) {
        std::fprintf(stderr, "an exception left ExpandTokens\n");
        std::abort();
    }
    if (result != expected || (!result && output != before)) {
        std::fprintf(stderr, "result %d, expected %d\n", result, expected);
        std::abort();
    }
    // Checked whatever the result, so the tokens must be in upper case even after a refused
    // moment.
    for (const QString& token : tokens) {
        if (token != TextCodec::UpperCase(token))
            std::abort();
    }
    return 0;
}
