/*
 * Forwards to the platform table, so replacing its read_input redirects standard input.
 */
#include "companion/cli/standard_input.h"

#include "platform/platform.h"

long read_standard_input(char* buffer, std::size_t size)
{
    return platform.read_input(buffer, size);
}
