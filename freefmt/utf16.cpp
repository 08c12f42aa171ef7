#include "freefmt/utf16.h"

namespace freefmt {
namespace {

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

namespace {

// Writes the UTF-8 form of `c` at `out` and returns the end of it.
char* put_code_point(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

void append_code_point(char32_t c, std::string& out) {
  char bytes[4];
  out.append(bytes, put_code_point(c, bytes));
}

std::size_t append_utf16_as_utf8(std::string_view bytes, ByteOrder order, bool last, std::string& out) {
  const int first_shift = order == ByteOrder::little ? 0 : 8;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << first_shift) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << (8 - first_shift)));
  };
  const std::size_t units = bytes.size() / 2;
  // At most three bytes of UTF-8 for each code unit: written in place, then
  // cut to what was written.
  const std::size_t had = out.size();
  out.resize(had + 3 * units);
  char* const begin = out.data() + had;
  char* p = begin;
  std::size_t k = 0;
  for (; k < units; ++k) {
    const char16_t u = unit(2 * k);
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
      continue;
    }
    if (is_high_surrogate(u)) {
      if (k + 1 < units && is_low_surrogate(unit(2 * (k + 1)))) {
        const char16_t low = unit(2 * (k + 1));
        p = put_code_point(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00), p);
        ++k;
        continue;
      }
      // Its low surrogate may be in the bytes still to come.
      if (k + 1 == units && !last) break;
    }
    p = put_code_point((u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : char32_t{u}, p);
  }
  out.resize(had + static_cast<std::size_t>(p - begin));
  return last ? bytes.size() : 2 * k;
}

std::size_t utf16_size_of(std::string_view utf8) {
  std::size_t size = 0;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // One code unit for each sequence but those of four bytes (a surrogate
    // pair).
    if ((byte & 0xC0) != 0x80) size += byte >= 0xF0 ? 4 : 2;
  }
  return size;
}

bool utf16_byte_order_mark(std::string_view bytes, ByteOrder& order) {
  if (bytes.starts_with("\xFF\xFE")) {
    order = ByteOrder::little;
    return true;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    order = ByteOrder::big;
    return true;
  }
  return false;
}

}  // namespace freefmt
