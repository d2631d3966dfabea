#include "CarrierSentences.h"

#include "PhraseTable.h"
#include "SpokenAnnouncement.h"
#include "VoiceFiles.h"

#include <QDate>
#include <QSet>

namespace CarrierSentences {

namespace {

constexpr int MinutesPerHour = 10;
constexpr int DatesPerYear = 3;

} // namespace

std::vector<Occurrence> For(const PhraseTable& table, int firstYear, int lastYear)
{
    std::vector<SpokenAnnouncement> announcements;
    for (int hour = 0; hour < 24; ++hour)
        for (int k = 0; k < MinutesPerHour; ++k)
            if (auto spoken = SpokenAnnouncement::Time(table, hour, (7 * hour + 6 * k) % 60))
                announcements.push_back(*spoken);
    for (int year = firstYear; year <= lastYear; ++year)
        for (int k = 0; k < DatesPerYear; ++k) {
            // Spread over the year and, from year to year, over the days of the month and of the week.
            const QDate date = QDate(year, 1, 1).addDays((year * 97 + k * 122 + 17) % 365);
            if (auto spoken = SpokenAnnouncement::Date(table, date.year(), date.month(), date.day()))
                announcements.push_back(*spoken);
        }

    std::vector<Occurrence> occurrences;
    QSet<QString> said;
    for (const SpokenAnnouncement& a : announcements)
        for (size_t i = 0; i < size_t(a.names.size()); ++i) {
            occurrences.push_back({a.names[qsizetype(i)], a.text, a.firstWord[i], a.wordCount[i]});
            said.insert(a.names[qsizetype(i)]);
        }
    // A word that no announcement holds itself, as the word for now when
    // every announcement says it before an hour, is said where the words it
    // stands in for are.
    const size_t announced = occurrences.size();
    for (const QString& name : table.Names()) {
        if (said.contains(name))
            continue;
        for (size_t i = 0; i < announced; ++i)
            if (VoiceFiles::StandInFor(occurrences[i].name + QStringLiteral(".wav")) == name + QStringLiteral(".wav")) {
                Occurrence o = occurrences[i];
                o.name = name;
                occurrences.push_back(o);
                said.insert(name);
            }
        if (!said.contains(name))
            occurrences.push_back({name, table.Words(name), 1,
                                   int(table.Words(name).split(QLatin1Char(' '), Qt::SkipEmptyParts).size())});
    }
    return occurrences;
}

} // namespace CarrierSentences
