// libFuzzer target: random byte streams, framing included, fed to the
// language server's dispatcher in-process, in two pieces split where the
// last byte says. Plans whose folder holds no database use the sample
// database, so the features run on real nodes and routes. Any answer is
// fine; a crash, a hang or a sanitizer report is not.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "companion/lsp/lsp_server.h"
#include "companion/store/sample_database.h"
#include "support/temp_dir.h"

namespace {

std::string sample_folder()
{
    static TempDir folder;
    static bool written = false;
    if (!written) {
        SampleDatabase sample = make_sample_database();
        write_file(folder.file("NODES.BIN"), sample.nodes);
        write_file(folder.file("ROUTES.BIN"), sample.routes);
        written = true;
    }
    return folder.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LanguageServer server;
    start_server(&server, false);
    server.configured_database = sample_folder();
    if (size == 0)
        return 0;
    std::size_t split = size * data[size - 1] / 256;
    const char* bytes = reinterpret_cast<const char*>(data);
    feed_server(&server, bytes, split);
    feed_server(&server, bytes + split, size - split);
    return 0;
}
