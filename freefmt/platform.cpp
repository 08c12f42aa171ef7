// The one place for platform specifics.
#include "freefmt/platform.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The C runtime's own headers after windows.h.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace freefmt::detail {

#ifdef _WIN32
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// The current directory in the C runtime's narrow (ANSI) encoding, the one
// the file names are opened in, so a report shows a name's bytes unchanged.
std::string current_directory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(_getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Longest file name part, and longest whole path, that Windows accepts.
constexpr std::size_t max_name_part = 255;
constexpr std::size_t max_path = 259;

bool has_overlong_part(std::string_view name) {
  std::size_t part = 0;
  for (char c : name) {
    part = is_separator(c) ? 0 : part + 1;
    if (part > max_name_part) return true;
  }
  return false;
}

bool drive_missing(std::string_view name) {
  if (!has_drive(name)) return false;
  int drive = std::toupper(static_cast<unsigned char>(name[0])) - 'A';
  return (_getdrives() & (1UL << drive)) == 0;
}

bool is_folder(const std::string& name) {
  struct _stat64 info;
  return _stat64(name.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR;
}

}  // namespace
#endif

ClosedStandardStreams open_closed_standard_streams() {
  bool closed[3] = {};
#ifdef _WIN32
  // A handle that is missing or closed shows as a negative descriptor or a
  // descriptor without an operating-system handle.
  const struct {
    std::FILE* stream;
    const char* mode;
  } standard[] = {{stdin, "rb"}, {stdout, "wb"}, {stderr, "wb"}};
  for (int k = 0; k < 3; ++k) {
    const int fd = _fileno(standard[k].stream);
    if (fd >= 0 && _get_osfhandle(fd) >= 0) continue;
    closed[k] = true;
    std::freopen("NUL", standard[k].mode, standard[k].stream);
  }
#else
  // In ascending order, so that the null device takes the lowest free
  // number, the one just found closed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed[fd] = true;
    const int null_device = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_device >= 0 && null_device != fd) {
      dup2(null_device, fd);
      close(null_device);
    }
  }
#endif
  return {closed[0], closed[1], closed[2]};
}

void prepare_console_streams() {
#ifdef _WIN32
  // The C runtime's text mode would turn every LF written into CR LF (so CR LF
  // into CR CR LF), drop CRs when reading and stop at a 0x1A byte; the records
  // carry their own CR LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool is_regular_file(std::FILE* stream) {
#ifdef _WIN32
  struct _stat64 info;
  return _fstat64(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat info;
  return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
#endif
}

std::string absolute_name(std::string_view name) {
#ifdef _WIN32
  // Windows form throughout: backslashes, and a drive in front of a name
  // that starts at the root ("\data\x.txt" is on the current drive).
  std::string path(name);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (has_drive(path) || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')) return path;
  std::string cwd = current_directory();
  if (cwd.empty()) return path;
  if (!path.empty() && path[0] == '\\') return cwd.substr(0, 2) + path;
  if (cwd.back() != '\\') cwd += '\\';
  return cwd + path;
#else
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  std::filesystem::path p(std::string(name.begin(), name.end()));
  return (p.is_absolute() || ec) ? p.string() : (cwd / p).string();
#endif
}

std::error_code open_refusal_reason(std::error_code error, [[maybe_unused]] const std::string& name) {
#ifdef _WIN32
  // The C runtime folds several of Windows' reasons into ENOENT and EACCES.
  if (error == std::errc::no_such_file_or_directory) {
    if (has_overlong_part(name) || absolute_name(name).size() > max_path) {
      return std::make_error_code(std::errc::filename_too_long);
    }
    if (drive_missing(name)) return std::make_error_code(std::errc::no_such_device);
  }
  // Windows opens no folder as a file, where Linux opens it and fails to read.
  if (error == std::errc::permission_denied && is_folder(name)) {
    return std::make_error_code(std::errc::is_a_directory);
  }
#endif
  return error;
}

std::error_code cut_to_empty(std::FILE* stream) {
  if (!is_regular_file(stream)) return {};
  errno = 0;
#ifdef _WIN32
  const errno_t failed = _chsize_s(_fileno(stream), 0);
  return failed != 0 ? std::error_code(failed, std::generic_category()) : std::error_code();
#else
  if (ftruncate(fileno(stream), 0) != 0) return {errno, std::generic_category()};
  return {};
#endif
}

bool lock_exclusively(std::FILE* stream) {
#ifdef _WIN32
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  OVERLAPPED whole_file{};
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    return true;
  }
  return GetLastError() != ERROR_LOCK_VIOLATION;
#else
  if (flock(fileno(stream), LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK;
#endif
}

std::FILE* create_new_file(const std::string& name) {
#ifdef _WIN32
  const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
#else
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
#endif
  return stream;
}

std::error_code flush_to_disk(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return {errno, std::generic_category()};
#ifdef _WIN32
  if (_commit(_fileno(stream)) != 0) return {errno, std::generic_category()};
#else
  if (fsync(fileno(stream)) != 0) return {errno, std::generic_category()};
#endif
  return {};
}

std::error_code replace_file(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return {static_cast<int>(GetLastError()), std::system_category()};
#else
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return {errno, std::generic_category()};
#endif
}

unsigned long process_id() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

std::string reason_text(std::error_code error) { return error.message(); }

bool seek_to(std::FILE* stream, std::uint64_t offset) {
  // A long is 32 bits on Windows, and any offset beyond int64's range is
  // beyond every file.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
  return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool position_of(std::FILE* stream, std::uint64_t& offset) {
#ifdef _WIN32
  __int64 at = _ftelli64(stream);
#else
  off_t at = ftello(stream);
#endif
  if (at < 0) return false;
  offset = static_cast<std::uint64_t>(at);
  return true;
}

}  // namespace freefmt::detail
