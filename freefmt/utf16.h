// UTF-16 text as UTF-8: Windows editors save "Unicode" text as UTF-16LE, and
// the simulator writes its headers and logs in it; the programs compare,
// convert and print UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace freefmt {

enum class ByteOrder : unsigned char { little, big };

// Appends the UTF-8 form of code point `c` (at most U+10FFFF) to `out`.
void append_code_point(char32_t c, std::string& out);

// Appends the UTF-8 form of the UTF-16 code units in `bytes` to `out` (a lone
// surrogate becomes U+FFFD) and returns how many bytes it used. Unless
// `last`, a high surrogate at the end and an odd last byte wait for the bytes
// after them and are not used; with `last` the surrogate becomes U+FFFD and
// the odd byte is dropped (both used).
std::size_t append_utf16_as_utf8(std::string_view bytes, ByteOrder order, bool last, std::string& out);

// The number of UTF-16 bytes whose UTF-8 form, as append_utf16_as_utf8
// writes it, is `utf8`.
std::size_t utf16_size_of(std::string_view utf8);

// The byte order a byte-order mark at the start of `bytes` gives (FF FE
// little-endian, FE FF big-endian), or false when it begins with none.
bool utf16_byte_order_mark(std::string_view bytes, ByteOrder& order);

}  // namespace freefmt
