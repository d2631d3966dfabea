#include "TerminationRequests.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

// Catches a signal or the session's quit ending the program on the spot
// (its settings unsaved) instead of running the exit command, a burst of
// signals running it more than once, and handlers left behind.
TEST(TerminationRequests, SignalsAndTheSessionsQuitRunTheExitCommandInstead)
{
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    int exits = 0;
    {
        const TerminationRequests requests([&] { ++exits; });
        for (const int signal : {SIGTERM, SIGHUP}) {
            const int expected = exits + 1;
            raise(signal);
            EXPECT_TRUE(QTest::qWaitFor([&] { return exits == expected; })) << "signal " << signal;
        }
        raise(SIGTERM);
        raise(SIGHUP);
        EXPECT_TRUE(QTest::qWaitFor([&] { return exits == 3; }));
        QTest::qWait(50);
        EXPECT_EQ(exits, 3) << "one burst, one exit command";

        // The quit does not end the event loop: only the exit command may.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
        EXPECT_EQ(QCoreApplication::exec(), 7);
        EXPECT_EQ(exits, 4);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
