/*
 * Converts between byte vectors and spaced hex text, and views a string as unsigned bytes.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// "10 20 0C" <-> bytes, so that codeword vectors read as in the tables they come from.
inline std::vector<std::uint8_t> FromHex(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    // Stops at the first token that is not hex; larger values keep their low eight bits.
    while (in >> std::hex >> value)
        bytes.push_back(std::uint8_t(value));
    return bytes;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The pointer is valid only while the string lives unchanged.
inline const unsigned char* Bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}
