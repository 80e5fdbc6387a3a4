#pragma once

#include <csignal>
#include <sys/resource.h>

// Lowers the largest file this process may write for the object's lifetime, so a write fails
// part-way as it would on a full disk (root ignores file permissions, but not this limit).
struct FileSizeLimit
{
    rlimit previous {};
    void (*previousHandler)(int) = nullptr;

    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN); // the write then reports an error instead
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
};
