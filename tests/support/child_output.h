// What a forked child wrote to a pipe, for tests that run a save or a load
// in a process of its own.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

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

// Runs `body` (returning a std::string) in a child process, which is
// killed when it has not finished within 10 seconds, and returns what it
// returned; nullopt when the child did not finish or could not say it.
template<typename Body> std::optional<std::string> OutputOfChild(Body body)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        alarm(10);
        const std::string out = body();
        _exit(write(fds[1], out.data(), out.size()) == ssize_t(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    const std::string out = ReadUntilClosed(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}
