#pragma once
// The database the language server checks plans against: the data files
// beside the plan, or else in the folder its settings name, loaded into
// kesp's node database and route store and loaded again when they change.
// A file that cannot be loaded ends the load, not the server.

#include <string>
#include <vector>

#include "companion/lsp/plan_features.h"

struct LanguageServer;

struct LoadedDatabase {
    std::string folder;     // "" when none is loaded
    std::string signature;  // sizes and modification times of the files loaded
    bool nodes;
    bool routes;
    std::string problem;    // kesp's message when a file could not be loaded
    std::vector<std::string> frequency;  // by node index
};

// Makes the database for `uri` the loaded one, reloading it when its files
// changed; "" or, when there is none, the folders looked in.
std::string prepare_database(LanguageServer& server, const std::string& uri);

// The loaded database as the plan features read it.
DatabaseView database_view(const LanguageServer& server);

// ROUTES.BIN as loaded kept aside, when a lint may file in memory.
void keep_routes(LanguageServer& server);
