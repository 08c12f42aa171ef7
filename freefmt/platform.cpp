// The one place for platform specifics.
#include <cstdio>

#include "freefmt/file_table.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace freefmt::detail {

void prepare_console_streams() {
#ifdef _WIN32
  // The C runtime's text mode would turn every LF written into CR LF (so CR LF
  // into CR CR LF) and drop CRs when reading; the records carry their own CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace freefmt::detail
