#pragma once
// The file: URIs a client names its documents by.

#include <string>

// The folder of a file: URI, "" for another kind of URI.
std::string uri_folder(const std::string& uri);
