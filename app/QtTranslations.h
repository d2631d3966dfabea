#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Qt's own texts (the file dialog, the standard buttons, the line edits'
// menus) in the user's language, so that they match the Russian windows.
namespace QtTranslations {

// The qtbase translation in folder for the first of uiLanguages (as
// QLocale::uiLanguages() gives them, "de-AT" before "de") that Qt has one
// for; Russian when it has none of them; empty without Russian either.
QString FileFor(const QStringList& uiLanguages, const QString& folder);

// Loads the translation for the system's languages from Qt's translations
// folder into application; without one, Qt's texts stay English.
void Install(QCoreApplication& application);

} // namespace QtTranslations
