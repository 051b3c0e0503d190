// The one retry of a call that a signal interrupted, for the file layer
// (files.cpp and storage.cpp).
#pragma once

#include <cerrno>

// The game's ending signals are caught with SA_RESTART (run.cpp), yet some
// calls return EINTR all the same: those never restarted, those on some
// network and FUSE file systems, and any under a handler installed by SDL
// or a library without the flag. Each such call is made again.
template<typename Call> auto RetryInterrupted(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}
