/*
 * Finds the folder of a document from its file: URI, decoding percent escapes on the way.
 */
#include "companion/lsp/document_uri.h"

#include "companion/lsp/json_rpc.h"
#include "platform/platform.h"

std::string uri_folder(const std::string& uri)
{
    if (uri.rfind("file://", 0) != 0)
        return "";
    std::string path;
    for (std::size_t i = 7; i < uri.size(); ++i) {
        // An incomplete or non-hex escape is kept as it stands; %20 becomes 2 * 16 + 0 = 32, a
        // space.
        if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
            path += static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
#ifdef _WIN32
    // file:///C:/folder/plan.txt
    if (path.size() > 2 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
#endif
    return base_name_of(path) == path ? "" : folder_of(path);
}
