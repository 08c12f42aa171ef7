// Shared by the fuzz targets: a scratch file for the bytes under test and the
// exit hook that turns the end of a freefmt run into an exception, so that a
// failure report is an outcome the target checks instead of a process exit.
// fuzz_support.cpp, linked into every target, calls prepare() from
// libFuzzer's start-up.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "freefmt/exit_hook.h"

namespace fuzz {

// Thrown by the exit hook: the run ended with `status`.
struct RunEnded {
  int status;
};

// Where findings are told: a copy of stderr taken at start-up, so that they
// still show when the fuzzer is run with -close_fd_mask=2 (which silences
// the failure reports that freefmt prints on every run ending in one).
inline int& finding_fd() {
  static int fd = 2;
  return fd;
}

// From LLVMFuzzerInitialize, which libFuzzer calls before it closes stderr.
inline void prepare() {
  int fd = dup(2);
  if (fd >= 0) finding_fd() = fd;
  freefmt::detail::set_exit_hook([](int status) { throw RunEnded{status}; });
}

// A finding: the message is told and the target aborts, which libFuzzer
// records as a crash with the input that caused it.
[[noreturn]] inline void finding(const std::string& what) {
  std::string line = "FINDING: " + what + "\n";
  [[maybe_unused]] ssize_t written = write(finding_fd(), line.data(), line.size());
  std::abort();
}

// One scratch file per process, in memory where the platform offers it.
inline const std::string& scratch_path() {
  static const std::string path = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmpdir != nullptr ? tmpdir : "/tmp");
    return std::string(dir) + "/hbt_fuzz_" + std::to_string(getpid()) + ".txt";
  }();
  // Registered after `path` is made, so it runs before `path` is destroyed:
  // a run that ends normally (-max_total_time, -runs) leaves no file behind.
  static const bool removed_at_exit = std::atexit([] { std::remove(path.c_str()); }) == 0;
  static_cast<void>(removed_at_exit);
  return path;
}

inline void write_scratch(std::string_view bytes) {
  std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
  if (f == nullptr) finding("cannot write the scratch file " + scratch_path());
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) finding("short write");
  std::fclose(f);
}

}  // namespace fuzz
