#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>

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
    // captioned with the application's name. Written to the standard error
    // instead once dialogs are off.
    static void showException(const QString& message);
    // The same box without waiting for its answer, for a fault the program
    // goes on after (at start-up, say); on the standard error too.
    static void showExceptionWithoutWaiting(const QString& message);
    // showException() for the exception being handled (inside a catch).
    static void showCurrentException();
    // Off when nobody could answer a dialog: the display has gone, or the
    // end was asked for from outside (the session ends).
    static void setDialogsAllowed(bool allowed);
    static bool dialogsAllowed();

    // Whether the platform Qt will choose can show windows, asked before the
    // application object exists: without one, making it would abort.
    static bool displayAvailable();

    static QFont desktopFont();

    // Runs a handler and shows an exception it throws in the standard error box.
    static void runHandler(const std::function<void()>& handler);

    // Wraps a handler for connect(): an exception it throws is shown where
    // it is raised. Qt's own code is built without exception support, so an
    // exception that travels through it up to notify() leaks the event that
    // was being delivered; notify() stays the net for the ones not wrapped.
    // The handler takes all of the signal's arguments or none.
    template <class Handler>
    static auto guarded(Handler handler)
    {
        return [handler](auto&&... arguments) -> void {
            runHandler([&] {
                if constexpr (std::is_invocable_v<Handler, decltype(arguments)...>)
                    handler(arguments...);
                else
                    handler();
            });
        };
    }
};
