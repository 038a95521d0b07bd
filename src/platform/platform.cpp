#include "platform/platform.h"

#include <cstdlib>

Platform platform = real_platform();

long read_fully(PlatformFile* file, void* buffer, std::size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        long got = platform.read(file, bytes + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

void end_run(int status)
{
    platform.exit_process(status);
    // A replacement exit_process must not return; if it does, stop here.
    std::abort();
}
