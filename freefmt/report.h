// The failure catalogue: every report a run can end with.
#pragma once

namespace freefmt {

// Report numbers of the failure catalogue; each is also the exit status.
enum Report : int {
  permission_denied = 9,
  end_of_file_during_read = 24,
  file_not_found = 29,
  open_failure = 30,
  error_during_write = 38,
  error_during_read = 39,
  insufficient_virtual_memory = 41,
  no_such_device = 42,
  file_name_error = 43,
  syntax_error = 59,
  input_conversion_error = 64,
};

}  // namespace freefmt
