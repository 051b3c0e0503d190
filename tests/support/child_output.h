// What a forked child wrote to a pipe, for tests that run a save or a load
// in a process of its own.
#pragma once

#include <string>
#include <unistd.h>

// Everything readable from `fd` until the writer closes it; closes `fd`.
inline std::string ReadUntilClosed(int fd)
{
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        out.append(buffer, size_t(n));
    }
    close(fd);
    return out;
}
