#pragma once
// Standard input read as bytes (binary mode on Windows), as much as is there.

#include <cstddef>

// Up to `size` bytes, as soon as some have arrived; 0 at the end, -1 on an error.
long read_standard_input(char* buffer, std::size_t size);
