/*
 * Picks a qtbase translation file by language and installs it in the application.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

namespace {

QString QmFile(const QString& folder, const QString& language)
{
    return folder + QStringLiteral("/qtbase_") + language + QStringLiteral(".qm");
}

} // namespace

QString FileFor(const QStringList& uiLanguages, const QString& folder)
{
    QStringList candidates;
    for (const QString& language : uiLanguages) {
        // "pt-BR" is qtbase_pt_BR; failing that, the bare language qtbase_pt.
        const QString name = QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
        // Both forms of one language come before the next: "de-AT", "fr" gives de_AT, de, fr, fr
        // and finally ru. Repeats only cost another file check.
        candidates << name << name.section(QLatin1Char('_'), 0, 0);
    }
    candidates << QStringLiteral("ru");
    for (const QString& language : candidates) {
        const QString file = QmFile(folder, language);
        if (!language.isEmpty() && QFileInfo(file).isFile())
            return file;
    }
    return {};
}

void Install(QCoreApplication& application)
{
    const QString file = FileFor(QLocale::system().uiLanguages(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The application owns the translator, which has to outlive this call because installing it
    // does not copy it. If nothing is loaded it is deleted at once.
    auto* translator = new QTranslator(&application);
    if (!file.isEmpty() && translator->load(file))
        application.installTranslator(translator);
    else
        delete translator;
}

} // namespace QtTranslations
