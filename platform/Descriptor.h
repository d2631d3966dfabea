#pragma once

// A file descriptor the object owns and closes.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : FFd(fd)
    {
    }
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return FFd; }

private:
    int FFd;
};

// Until fd is ready for events (POLLIN, POLLOUT), at most timeoutMs; a signal
// that arrives meanwhile does not cut the wait short. True when ready.
bool WaitFor(int fd, short events, int timeoutMs);
