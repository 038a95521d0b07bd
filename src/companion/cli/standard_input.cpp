#include "companion/cli/standard_input.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

long read_standard_input(char* buffer, std::size_t size)
{
#ifdef _WIN32
    static bool binary = false;
    if (!binary) {
        ::_setmode(0, _O_BINARY);
        binary = true;
    }
    int count = ::_read(0, buffer, static_cast<unsigned>(size));
    return count;
#else
    for (;;) {
        ssize_t count = ::read(0, buffer, size);
        if (count < 0 && errno == EINTR)
            continue;
        return static_cast<long>(count);
    }
#endif
}
