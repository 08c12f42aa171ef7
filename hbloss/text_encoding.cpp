/*
 * Converts UTF-16LE and Windows-1252 bytes to UTF-8 and tells whether bytes already are UTF-8.
 * Both conversions append, so a caller that reuses its string must clear it first. The check keeps
 * no state between calls, so a character split over two calls fails in both.
 */
#include "hbloss/text_encoding.h"

#include <array>
#include <cstdint>

#include "freefmt/utf16.h"

namespace hbloss {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> cp1252_high{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void append_utf16le_as_utf8(std::string_view utf16le, std::string& out) {
  freefmt::append_utf16_as_utf8(utf16le, freefmt::ByteOrder::little, true, out);
}

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto continuation = [&](std::size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80, and is
    // refused.
    char32_t least = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2, least = 0x80, c = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, least = 0x800, c = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, least = 0x10000, c = b & 0x07u;
    } else {
      // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot begin a character.
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      // The bounds test in `continuation` also catches a cut character: E2 82 fails at k = 2.
      if (!continuation(i + k)) return false;
      c = (c << 6) | (byte(i + k) & 0x3Fu);
    }
    // Over-long forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

void append_cp1252_as_utf8(std::string_view cp1252, std::string& out) {
  for (char ch : cp1252) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      freefmt::append_code_point(cp1252_high[b - 0x80u], out);
    } else {
      // From 0xA0 up the byte is the code point: 0xB5 becomes U+00B5, written C2 B5.
      freefmt::append_code_point(b, out);
    }
  }
}

}  // namespace hbloss
