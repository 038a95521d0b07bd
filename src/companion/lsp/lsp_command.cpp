// kesp-db lsp: the language server for plan files, on standard input and
// output until the client says exit (or closes its end).
#include <memory>
#include <vector>

#include "companion/cli/command_options.h"
#include "companion/companion.h"
#include "companion/lsp/lsp_command.h"
#include "companion/lsp/lsp_server.h"
#include "companion/cli/standard_input.h"
#include "platform/platform.h"

namespace {

enum Option { log_option, stdio_option };

} // namespace

int lsp_command(const Words& words)
{
    CommandLine line = command_line(lsp_entry, words);
    if (!line.operands.empty())
        usage_error("lsp", "unexpected argument " + line.operands[0]);
    bool log = given(line, log_option) >= 0;
    // The run's own, on the heap (it holds a database and every open plan),
    // so that nothing of one session is left for the next.
    std::unique_ptr<LanguageServer> owned(new LanguageServer);
    LanguageServer& server = *owned;
    start_server(&server, log);
    std::vector<char> buffer(1 << 16);
    while (!server.exited) {
        long count = read_standard_input(buffer.data(), buffer.size());
        if (count <= 0)
            break;
        feed_server(&server, buffer.data(), static_cast<std::size_t>(count));
        if (!server.output.empty()) {
            if (!write_output_now(Stream::out, server.output.data(), server.output.size()))
                return 1;
            server.output.clear();
        }
    }
    return server.exited ? server.exit_status : (server.shut_down ? 0 : 1);
}

const Command lsp_entry = {
    "lsp",
    "the language server for plan files, for editors",
    "usage: kesp-db lsp [--log]\n"
    "\n"
    "Runs the language server for plan files on standard input and output, for\n"
    "an editor to start: diagnostics as kesp-db lint gives them, completion of\n"
    "keywords, airport IDs and node names, hover, quick fixes, symbols, folding\n"
    "and formatting. NODES.BIN and ROUTES.BIN are looked for beside the plan,\n"
    "then in the folder of the initializationOptions.database or kesp.database\n"
    "setting. Never writes a file.\n"
    "\n"
    "A message is at most 64 MiB and nests at most 64 levels; a plan over 16 MiB\n"
    "is not kept, and one diagnostic says so.\n"
    "\n"
    "  --log            log each message's method on the error stream\n",
    lsp_command,
    ValueKind::none,
    false,
    {{log_option, "log", 0, false},
     // what some clients add: taken, neither listed nor completed
     {stdio_option, "stdio", 0, false, ValueKind::unlisted}},
    nullptr,
    DataFiles::own,
};
