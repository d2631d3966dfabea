#include "QtTranslations.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

// Catches a user's language passed over for Russian (or the other way
// round), a region's own translation missed, and a missing Russian file
// taken as found.
TEST(QtTranslations, TheFirstLanguageQtHasElseRussian)
{
    QTemporaryDir folder;
    for (const char* language : {"de", "pt_BR", "en", "ru"})
        QFile(folder.filePath(QStringLiteral("qtbase_%1.qm").arg(language))).open(QIODevice::WriteOnly);
    struct Case {
        QStringList languages;
        const char* expected;
    };
    const Case cases[] = {
        {{"de-AT", "de"}, "de"},
        {{"pt-BR", "pt"}, "pt_BR"},
        {{"pt-PT", "pt"}, "ru"},
        {{"fr-FR", "fr", "de-DE", "de"}, "de"},
        {{"en-US", "en"}, "en"},
        {{"C"}, "ru"},
        {{}, "ru"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtTranslations::FileFor(c.languages, folder.path()),
                  folder.filePath(QStringLiteral("qtbase_%1.qm").arg(c.expected)))
            << c.languages.join(',').toStdString();
    }
    QFile::remove(folder.filePath("qtbase_ru.qm"));
    EXPECT_EQ(QtTranslations::FileFor({"fr"}, folder.path()), QString());
}

// Catches a machine without Qt's own Russian texts: the file dialog and the
// standard buttons would be English in a Russian program.
TEST(QtTranslations, QtsRussianTextsAreInstalled)
{
    const QString file = QtTranslations::FileFor({"ru-RU", "ru"}, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ASSERT_TRUE(file.endsWith("/qtbase_ru.qm")) << file.toStdString();
    QTranslator translator;
    ASSERT_TRUE(translator.load(file));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}
