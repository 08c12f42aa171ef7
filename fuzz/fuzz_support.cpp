// libFuzzer's start-up hook, the same for every target: linked into each.
#include "fuzz/fuzz_support.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::prepare();
  // Console lines that the code under test prints (hbloss names unusable
  // files on stdout) are its own output, not findings.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz::finding("cannot silence stdout");
  return 0;
}
