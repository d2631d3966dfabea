/*
 * Runs Xvfb as a child process and reads the display number it chose from its standard output, so
 * that 7 becomes the name ":7".
 */
#include "PrivateDisplay.h"

#include <csignal>

PrivateDisplay::PrivateDisplay()
{
    FServer.start(QStringLiteral("Xvfb"),
                  {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"});
    if (FServer.waitForStarted() && FServer.waitForReadyRead(10000))
        FName = QLatin1Char(':') + QString::fromLatin1(FServer.readLine()).trimmed();
}

PrivateDisplay::~PrivateDisplay()
{
    kill();
}

// Does nothing once the server has ended, so the destructor may follow a test's own call.
void PrivateDisplay::kill()
{
    if (FServer.state() != QProcess::NotRunning) {
        // A stopped server ends only once it runs again.
        ::kill(pid_t(FServer.processId()), SIGCONT);
        FServer.kill();
        FServer.waitForFinished();
    }
}
