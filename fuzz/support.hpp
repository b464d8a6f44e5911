#pragma once
// What the harnesses share: stopping on a broken property, so that libFuzzer
// keeps the input that broke it, and a plain UTF-8 encoder to check the
// decoder's readings against.
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>

namespace vuzad::fuzz {

inline void check(bool holds, const char* property, std::source_location where = std::source_location::current()) {
    if (holds) return;
    std::fprintf(stderr, "%s:%u: property broken: %s\n", where.file_name(), static_cast<unsigned>(where.line()),
                 property);
    std::abort();
}

// The shortest encoding of a scalar value.
inline void append_utf8(std::string& out, char32_t c) {
    const auto byte = [&](char32_t v) { out += static_cast<char>(static_cast<unsigned char>(v)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace vuzad::fuzz
