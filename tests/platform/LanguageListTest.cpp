#include "LanguageList.h"

#include <QLocale>

#include <gtest/gtest.h>

// Catches a start held for seconds by a LANGUAGE of tens of thousands of
// entries, which Qt reads in quadratic time: cut to the first distinct ones,
// in order, before Qt reads it; a list of sane length is left as it is.
TEST(LanguageList, ALongListIsCutToItsFirstDistinctEntries)
{
    QByteArray huge;
    for (int i = 0; i < 43000; ++i)
        huge += "x" + QByteArray::number(i % 20000) + ":";
    const QList<QByteArray> kept = LanguageList::Bounded("ru::ru:de_AT:" + huge).split(':');
    ASSERT_EQ(kept.size(), LanguageList::MaxEntries);
    EXPECT_EQ(kept[0], "ru");
    EXPECT_EQ(kept[1], "de_AT");
    EXPECT_EQ(kept[2], "x0");
    EXPECT_EQ(kept.last(), "x" + QByteArray::number(LanguageList::MaxEntries - 3));

    qputenv("LANGUAGE", "ru:de_AT:" + huge);
    LanguageList::BoundLanguageVariable();
    EXPECT_LE(qgetenv("LANGUAGE").count(':'), LanguageList::MaxEntries);
    EXPECT_LE(QLocale::system().uiLanguages().size(), 3 * LanguageList::MaxEntries);

    qputenv("LANGUAGE", "ru:en_GB:en");
    LanguageList::BoundLanguageVariable();
    EXPECT_EQ(qgetenv("LANGUAGE"), QByteArray("ru:en_GB:en"));
}
