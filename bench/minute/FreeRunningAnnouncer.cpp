// The baseline of the minute benchmark: a periodic one-second timer, never
// re-armed from the clock, started at a random phase of the second. When a
// tick sees the minute change it plays the file through the program's player
// and sound service, the same road an announcement takes.
#include "CPlayer.h"
#include "DateTime.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);

    CPlayer player;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    int lastMinute = -1;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        int hour, minute, second, msec;
        DateTime::DecodeTime(DateTime::Now(), hour, minute, second, msec);
        if (lastMinute != -1 && minute != lastMinute)
            player.Play(file);
        lastMinute = minute;
    });
    QTimer::singleShot(QRandomGenerator::global()->bounded(1000), Qt::PreciseTimer, &timer, qOverload<>(&QTimer::start));
    return app.exec();
}
