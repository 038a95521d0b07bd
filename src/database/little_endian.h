#pragma once
// Integers in NODES.BIN and ROUTES.BIN are little-endian, least significant byte first.

#include <cstdint>

inline std::uint16_t read_u16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void write_u16(unsigned char* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}
