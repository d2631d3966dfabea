#pragma once

#include <QApplication>
#include <QString>

// The application object. Its event dispatch is where an exception thrown in
// an event handler ends up: it shows the standard error box and the program
// goes on with the next event.
class Application : public QApplication {
    Q_OBJECT

public:
    // Also makes the desktop's sans-serif at 8 pt the default font of every
    // window, the size the windows' geometry was laid out for.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box: critical icon, the message and an OK button,
    // captioned with the application's name.
    static void showException(const QString& message);

    static QFont desktopFont();
};
