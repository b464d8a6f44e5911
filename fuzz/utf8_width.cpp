// UTF-8 decoding and display width. Decoding steps through any bytes one
// code point or one malformed byte at a time, and what it reads as a code
// point is exactly that code point's encoding; every scalar value decodes from
// its encoding. Grapheme clusters cover the text without gaps, each at most
// two columns wide, and the widths add up to the text's display width.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/width.hpp"
#include "core/utf8.hpp"
#include "support.hpp"

namespace {

using vuzad::fuzz::check;

std::string encode(char32_t c) {
    std::string out;
    vuzad::fuzz::append_utf8(out, c);
    return out;
}

bool is_scalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

void check_decoding(std::string_view text) {
    while (!text.empty()) {
        const vuzad::CodePoint cp = vuzad::decode_utf8(text);
        check(cp.length >= 1 && cp.length <= 4 && cp.length <= text.size(), "a step reads 1 to 4 bytes of the text");
        check(is_scalar(cp.value), "a step gives a Unicode scalar value");
        const bool malformed = cp.value == vuzad::replacement_character && cp.length == 1;
        if (malformed) {
            check(static_cast<unsigned char>(text[0]) >= 0x80, "an ASCII byte is never malformed");
        } else {
            check(encode(cp.value) == text.substr(0, cp.length), "a code point read is its own shortest encoding");
        }
        text.remove_prefix(cp.length);
    }
}

void check_scalar(char32_t c) {
    if (!is_scalar(c)) return;
    const std::string bytes = encode(c);
    const vuzad::CodePoint cp = vuzad::decode_utf8(bytes);
    check(cp.value == c && cp.length == bytes.size(), "every scalar value decodes from its encoding");
}

void check_width(std::string_view text) {
    const std::size_t width = vuzad::console::display_width(text);
    std::size_t sum = 0;
    bool printable_ascii = true;
    for (const char c : text) printable_ascii = printable_ascii && c >= 0x20 && c < 0x7F;
    for (std::string_view rest = text; !rest.empty();) {
        const vuzad::console::Cluster cluster = vuzad::console::first_cluster(rest);
        check(cluster.length >= 1 && cluster.length <= rest.size(), "a cluster is a non-empty part of the text");
        check(cluster.width <= 2, "a cluster is at most two columns wide");
        sum += cluster.width;
        rest.remove_prefix(cluster.length);
    }
    check(sum == width, "the clusters' widths add up to the display width");
    if (printable_ascii) check(width == text.size(), "printable ASCII takes a column per character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_decoding(text);
    check_width(text);
    FuzzedDataProvider input(data, size);
    check_scalar(input.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF));
    return 0;
}
