#include "Descriptor.h"

#include <QElapsedTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

Descriptor::~Descriptor()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool WaitFor(int fd, short events, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    pollfd entry{fd, events, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, qMax(0, timeoutMs - int(elapsed.elapsed())));
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & events);
}
