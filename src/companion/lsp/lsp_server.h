#pragma once
// kesp-db lsp: the language server for plan files. Bytes from the client go
// in, framed messages for it come out; the caller moves them between the
// server and its streams. Diagnostics come from lint_plan_text only, quick
// fixes from the findings' own fixes. The server never writes a file.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "companion/lsp/block_cache.h"
#include "companion/lsp/document_uri.h"
#include "companion/lsp/json_rpc.h"
#include "companion/lsp/loaded_database.h"
#include "companion/lsp/text_document.h"
#include "diagnostics/finding.h"

// The largest plan the server keeps and checks. A larger one gets one
// diagnostic saying so, and its text is dropped.
constexpr std::size_t document_limit = 16 << 20;

struct LanguageServer {
    std::string input;   // bytes not yet taken as messages
    FrameReader reader;
    std::string output;  // framed messages for the client
    bool initialized;
    bool shut_down;
    bool exited;
    int exit_status;
    bool log;
    PositionEncoding encoding;
    std::string configured_database;  // initializationOptions.database or kesp.database
    std::map<std::string, TextDocument> documents;
    // The last diagnostics of each document: block by block, or when its
    // plan had to be linted whole, the findings of that lint.
    std::map<std::string, PlanBlocks> blocks;
    std::map<std::string, std::vector<Finding>> findings;
    LoadedDatabase database;
    LoadedRoutes loaded_routes;
    bool whole_plan_lint;  // every plan linted whole, as a check of the block by block lint
};

// A server waiting for `initialize`.
void start_server(LanguageServer* server, bool log);

// Takes bytes from the client and answers every whole message among them.
void feed_server(LanguageServer* server, const char* bytes, std::size_t size);
