#include "hbloss/console_line.h"

#include <string>

#include "freefmt/files.h"
#include "freefmt/text.h"
#include "freefmt/write.h"

namespace hbloss {

void console_line(std::string_view text) {
  // write_free would go on in a second record after 80 characters.
  // Text from a file may hold control bytes: they are spelled out.
  std::string line = " ";
  line += freefmt::spelled_out(text);
  freefmt::write_text_line(freefmt::console_output, line);
}

}  // namespace hbloss
