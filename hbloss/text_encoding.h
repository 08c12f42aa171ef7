// The simulator writes its raw-file headers and its logs in UTF-16LE, UTF-8
// or an 8-bit code page (Windows-1252); hbloss compares and prints UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace hbloss {

// Appends the UTF-8 form of UTF-16LE bytes (an odd last byte is dropped; a
// lone surrogate becomes U+FFFD).
void append_utf16le_as_utf8(std::string_view utf16le, std::string& out);

// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// Appends the UTF-8 form of Windows-1252 bytes (the five bytes the code page
// leaves undefined stand for the control characters of the same number).
void append_cp1252_as_utf8(std::string_view cp1252, std::string& out);

}  // namespace hbloss
