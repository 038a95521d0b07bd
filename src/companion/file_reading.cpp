#include "companion/file_reading.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace {

// Room in *bytes for `more` bytes: doubled from 64 KiB, so that the buffer
// lands on a limit that is a power of two (256 MiB) and never passes it.
void make_room(std::string* bytes, std::size_t more, std::uint64_t most)
{
    std::size_t needed = bytes->size() + more;
    if (needed <= bytes->capacity())
        return;
    std::uint64_t grown = std::max<std::uint64_t>({needed, 2 * std::uint64_t{bytes->capacity()}, 65536});
    bytes->reserve(static_cast<std::size_t>(std::min(grown, most)));
}

long read_platform_file(void* file, char* buffer, std::size_t size)
{
    return platform.read(static_cast<PlatformFile*>(file), buffer, size);
}

} // namespace

ReadResult read_within(ReadSome read_some, void* source, std::string* bytes, std::uint64_t most, bool stop_at_nul)
{
    char block[65536];
    for (;;) {
        // One byte past the limit tells that there is more; none after it is asked for.
        std::uint64_t left = most - std::min<std::uint64_t>(bytes->size(), most);
        std::size_t wanted = left < sizeof block ? static_cast<std::size_t>(left) + 1 : sizeof block;
        long got = read_some(source, block, wanted);
        if (got < 0)
            return ReadResult::read_error;
        if (got == 0)
            return ReadResult::read;
        std::size_t count = static_cast<std::size_t>(got);
        if (count > left)
            return ReadResult::too_large;
        make_room(bytes, count, most);
        bytes->append(block, count);
        if (stop_at_nul && std::memchr(block, '\0', count) != nullptr)
            return ReadResult::holds_nul;
    }
}

ReadResult read_whole_file(const std::string& path, std::string* bytes, bool regular_only, std::uint64_t most,
                           bool stop_at_nul)
{
    PlatformFile* file = platform.open_for_reading(path.c_str(), regular_only);
    if (file == nullptr)
        return ReadResult::cannot_open;
    bytes->clear();
    // A regular file's size is known: one larger than the limit is not read,
    // and one within it is read into a buffer of its size.
    std::uint64_t size = 0;
    std::int64_t changed = 0;
    if (platform.file_kind(path.c_str()) == kind_regular && platform.file_stamp(path.c_str(), &size, &changed)) {
        if (size > most) {
            platform.close_read(file);
            return ReadResult::too_large;
        }
        bytes->reserve(static_cast<std::size_t>(size));
    }
    ReadResult result = read_within(read_platform_file, file, bytes, most, stop_at_nul);
    platform.close_read(file);
    return result;
}
