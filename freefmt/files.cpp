// The file table, open-or-create, close, and writing out pending records.
#include "freefmt/files.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "freefmt/block_writer.h"
#include "freefmt/failure_report.h"
#include "freefmt/file_table.h"
#include "freefmt/platform.h"
#include "freefmt/text.h"

namespace freefmt {
namespace detail {
namespace {

std::vector<std::unique_ptr<OpenFile>>& table() {
  static std::vector<std::unique_ptr<OpenFile>> files = [] {
    const ClosedStandardStreams closed = open_closed_standard_streams();
    report_allocation_failures();
    prepare_console_streams();
    std::vector<std::unique_ptr<OpenFile>> v;
    auto in = std::make_unique<OpenFile>();
    in->unit = console_input;
    in->path = "stdin";
    in->stream = stdin;
    in->console = true;
    auto out = std::make_unique<OpenFile>();
    out->unit = console_output;
    out->path = "stdout";
    out->stream = stdout;
    out->console = true;
    out->writable = true;
    out->cut_done = true;
    out->closed_at_start = closed.output;
    v.push_back(std::move(in));
    v.push_back(std::move(out));
    return v;
  }();
  return files;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

bool is_one_of(std::error_code e, std::initializer_list<std::errc> reasons) {
  for (std::errc r : reasons) {
    if (e == r) return true;
  }
  return false;
}

Report report_for_open_error(std::error_code e) {
  if (is_one_of(e, {std::errc::no_such_file_or_directory, std::errc::not_a_directory})) return file_not_found;
  if (is_one_of(e, {std::errc::filename_too_long, std::errc::invalid_argument, std::errc::illegal_byte_sequence})) {
    return file_name_error;
  }
  if (is_one_of(e,
                {std::errc::permission_denied, std::errc::operation_not_permitted, std::errc::read_only_file_system})) {
    return Report::permission_denied;
  }
  if (is_one_of(e, {std::errc::no_such_device, std::errc::no_such_device_or_address})) return Report::no_such_device;
  return open_failure;
}

// The path reports show: the name made absolute against the current
// directory, with its control bytes spelled out, so the report line stays one
// line on a terminal and cannot steer it.
std::string shown_path(std::string_view name) { return spelled_out(absolute_name(name)); }

// The file found last: a table is read record after record from one file.
OpenFile* recent_file = nullptr;

OpenFile* reading = nullptr;

BlockWriter& writer() {
  static BlockWriter w;
  return w;
}

// What the report of a block's failed write needs, as it stood when the
// block was handed over: the file, the active routines, and the bytes each
// open file held that had not been handed over (the failed block's own file
// none).
struct HandOver {
  OpenFile* file = nullptr;
  Traceback traceback;
  std::vector<std::pair<OpenFile*, std::size_t>> pending;
};

// The hand-over of block n at n % blocks_in_flight: the blocks in flight
// and the failed one are always the last blocks_in_flight handed over.
std::array<HandOver, blocks_in_flight> hand_overs;

// Called once `file`'s block is handed over.
void note_hand_over(OpenFile& file) {
  HandOver& h = hand_overs[(writer().handed_over() - 1) % blocks_in_flight];
  h.file = &file;
  save_traceback(h.traceback);
  h.pending.clear();
  for (const auto& f : table()) h.pending.emplace_back(f.get(), f->out.size());
}

// Ends the run as the failed write of block `failure.block` would have ended
// it when the block was handed over: every file gets back the output it held
// then (a prefix of its first block handed over since, or of its buffer),
// and the blocks handed over since are dropped.
[[noreturn]] void report_failed_write(const BlockWriter::Failure& failure) {
  std::vector<Block> unwritten = writer().take_unwritten();
  const HandOver& failed = hand_overs[failure.block % blocks_in_flight];
  for (const auto& [file, size] : failed.pending) {
    std::string* held = &file->out;
    for (std::size_t i = 1; i < unwritten.size(); ++i) {
      if (hand_overs[(failure.block + i) % blocks_in_flight].file == file) {
        held = &unwritten[i].bytes;
        break;
      }
    }
    held->resize(size);
    if (held != &file->out) file->out.swap(*held);
  }
  const int unit = failed.file->unit;
  const std::string path = failed.file->path;
  const Traceback traceback = failed.traceback;
  writer().finish();
  fail_report_for(error_during_write, unit, path, reason_text(failure.reason), traceback);
}

}  // namespace

OpenFile* find_file(int unit) {
  if (recent_file != nullptr && recent_file->unit == unit) return recent_file;
  for (auto& f : table()) {
    if (f->unit == unit) return recent_file = f.get();
  }
  return nullptr;
}

OpenFile& file_for(int unit) {
  OpenFile* f = find_file(unit);
  if (f == nullptr) fail_report_for(open_failure, unit, "(unit not open)");
  return *f;
}

OpenFile* file_being_read() { return reading; }

void set_file_being_read(OpenFile* file) { reading = file; }

void open_when_used(OpenFile& file, bool for_writing) {
  errno = 0;
  // "ab" never cuts: a device or a pipe has nothing to cut.
  file.stream = std::fopen(file.open_name.c_str(), for_writing ? "ab" : "rb");
  if (file.stream == nullptr) {
    std::error_code why = open_refusal_reason(last_error(), file.open_name);
    fail_report_for(report_for_open_error(why), file.unit, file.path, reason_text(why));
  }
  std::setvbuf(file.stream, nullptr, _IONBF, 0);
  file.writable = for_writing;
}

void settle_output() {
  if (!writer().active()) return;
  if (const auto failure = writer().wait_until_idle()) report_failed_write(*failure);
}

void flush_output(OpenFile& file) {
  if (file.out.empty()) return;
  if (!file.console) {
    // Refused only after a failed write, which settling reports.
    if (!writer().hand_over(file.stream, file.out)) settle_output();
    note_hand_over(file);
    if (file.out.capacity() < output_room) file.out.reserve(output_room);
    return;
  }
  settle_output();
  if (file.closed_at_start) {
    // Its text would go to the null device the descriptor now holds.
    file.out.clear();
    fail_report_for(error_during_write, file.unit, file.path,
                    reason_text(std::make_error_code(std::errc::bad_file_descriptor)));
  }
  errno = 0;
  bool ok =
      std::fwrite(file.out.data(), 1, file.out.size(), file.stream) == file.out.size() && std::fflush(file.stream) == 0;
  // Dropped even when refused: the report that follows closes this file too.
  file.out.clear();
  if (!ok) {
    std::error_code e = last_error();
    fail_report_for(error_during_write, file.unit, file.path, reason_text(e));
  }
}

void release_file(int unit, bool report_errors) {
  settle_output();
  auto& files = table();
  for (auto it = files.begin(); it != files.end(); ++it) {
    if ((*it)->unit != unit || (*it)->console) continue;
    // Taken out of the table first: a report raised here closes the other
    // files but must not come back to this one.
    std::unique_ptr<OpenFile> file = std::move(*it);
    files.erase(it);
    recent_file = nullptr;
    if (reading == file.get()) reading = nullptr;
    std::size_t size = file->out.size();
    errno = 0;
    bool ok = size == 0 || std::fwrite(file->out.data(), 1, size, file->stream) == size;
    std::error_code e = last_error();
    if (ok && !file->whole_name.empty() && report_errors) {
      e = flush_to_disk(file->stream);
      ok = !e;
    }
    if (file->stream != nullptr && std::fclose(file->stream) != 0 && ok) {
      ok = false;
      e = last_error();
    }
    if (!file->whole_name.empty()) {
      if (ok && report_errors) e = replace_file(file->new_file_name, file->whole_name);
      if (!ok || !report_errors || e) {
        std::remove(file->new_file_name.c_str());
        ok = ok && !e;
      }
    }
    if (!ok && report_errors) fail_report_for(error_during_write, file->unit, file->path, reason_text(e));
    return;
  }
}

void close_all_files(bool report_errors) {
  // A write that failed in the writer thread is the run's first fault; once
  // none is pending the rest is written here, and the thread ends.
  settle_output();
  writer().finish();
  auto& files = table();
  while (files.size() > 2) release_file(files.back()->unit, report_errors);
  OpenFile& out = *find_file(console_output);
  if (report_errors) {
    flush_output(out);
  } else {
    // fwrite must not be given the null storage of an empty buffer.
    if (!out.out.empty()) std::fwrite(out.out.data(), 1, out.out.size(), out.stream);
    out.out.clear();
  }
  std::fflush(stdout);
}

}  // namespace detail

namespace {

enum class Mode { open_or_create, existing_for_reading };

// The open of open_file and open_existing; false only for a missing file
// that `mode` does not create.
bool open_unit(int unit, std::string_view name, Mode mode, Lock lock) {
  using namespace detail;
  if (unit == console_input || unit == console_output) return true;
  settle_output();
  if (find_file(unit) != nullptr) release_file(unit, true);

  std::string_view bare = without_blanks(name);
  std::string shown = shown_path(bare);
  // A name with a NUL byte in it would open the file its first part names.
  if (bare.find('\0') != std::string_view::npos) {
    fail_report_for(file_name_error, unit, shown, "the file name holds a NUL byte");
  }
  std::string path(bare);

  auto file = std::make_unique<OpenFile>();
  file->unit = unit;
  file->path = shown;
  file->open_name = path;
  file->out.reserve(output_room);

  // A named pipe or a device is opened when it is used, and only for that
  // use: opened for reading and writing, a pipe would have this run as a
  // writer of its own and never show the end of what its writer sends.
  std::error_code status_error;
  const auto type = std::filesystem::status(path, status_error).type();
  // Read only when it is there: anything but a regular file counts as missing.
  if (mode == Mode::existing_for_reading && !status_error && type != std::filesystem::file_type::regular) {
    return false;
  }
  if (!status_error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory) {
    file->writable = mode == Mode::open_or_create;
    table().push_back(std::move(file));
    return true;
  }

  bool writable = mode == Mode::open_or_create;
  errno = 0;
  std::FILE* stream = std::fopen(path.c_str(), writable ? "r+b" : "rb");
  if (stream == nullptr) {
    std::error_code e = last_error();
    if (mode == Mode::existing_for_reading &&
        is_one_of(e, {std::errc::no_such_file_or_directory, std::errc::permission_denied,
                      std::errc::operation_not_permitted})) {
      return false;
    }
    if (writable && is_one_of(e, {std::errc::permission_denied, std::errc::operation_not_permitted,
                                  std::errc::read_only_file_system, std::errc::is_a_directory})) {
      // Write access refused: open for reading only.
      writable = false;
      errno = 0;
      stream = std::fopen(path.c_str(), "rb");
    } else if (writable && e == std::errc::no_such_file_or_directory) {
      // Missing: create it empty ("a" never cuts a file that appeared
      // meanwhile), then open it like an existing one.
      errno = 0;
      std::FILE* created = std::fopen(path.c_str(), "ab");
      if (created != nullptr) {
        std::fclose(created);
        errno = 0;
        stream = std::fopen(path.c_str(), "r+b");
        file->created = true;
      }
    }
    if (stream == nullptr) {
      std::error_code why = open_refusal_reason(errno != 0 ? last_error() : e, path);
      fail_report_for(report_for_open_error(why), unit, shown, reason_text(why));
    }
  }
  // Our own buffers do the blocking; the stream's would only copy again.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  if (lock == Lock::exclusive && !lock_exclusively(stream)) {
    std::fclose(stream);
    fail_report_for(open_failure, unit, shown, "the file is locked by another run");
  }

  file->stream = stream;
  file->writable = writable;
  table().push_back(std::move(file));
  return true;
}

}  // namespace

void open_file(int unit, std::string_view name, Lock lock) { open_unit(unit, name, Mode::open_or_create, lock); }

bool open_existing(int unit, std::string_view name) {
  return open_unit(unit, name, Mode::existing_for_reading, Lock::none);
}

namespace {

// Refuses a name that a file written whole could not replace, or would
// replace while the user meant something else by it.
void refuse_non_file(int unit, const std::string& path, const std::string& shown) {
  using namespace detail;
  std::error_code status_error;
  const auto type = std::filesystem::symlink_status(path, status_error).type();
  if (status_error) return;  // missing, or not to be known before the attempt
  switch (type) {
    case std::filesystem::file_type::directory:
      fail_report_for(open_failure, unit, shown, reason_text(std::make_error_code(std::errc::is_a_directory)));
    case std::filesystem::file_type::fifo:
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::socket:
      fail_report_for(open_failure, unit, shown, "the name is a named pipe or a device, not a file");
    default:
      return;
  }
}

// A name for the new file beside `path` that no other run takes: the name
// with this process's number and a count after it.
std::FILE* create_beside(const std::string& path, std::string& new_name) {
  using namespace detail;
  static unsigned long count = 0;
  for (;;) {
    new_name = path + "." + std::to_string(process_id()) + "-" + std::to_string(++count) + ".new";
    errno = 0;
    std::FILE* stream = create_new_file(new_name);
    // One left by an earlier run of the same number is passed over.
    if (stream != nullptr || errno != EEXIST) return stream;
  }
}

bool open_whole(int unit, std::string_view name, bool report_refusal) {
  using namespace detail;
  if (unit == console_input || unit == console_output) return true;
  settle_output();
  if (find_file(unit) != nullptr) release_file(unit, true);

  std::string_view bare = without_blanks(name);
  std::string shown = shown_path(bare);
  if (bare.find('\0') != std::string_view::npos) {
    fail_report_for(file_name_error, unit, shown, "the file name holds a NUL byte");
  }
  std::string path(bare);
  refuse_non_file(unit, path, shown);

  std::string new_name;
  std::FILE* stream = create_beside(path, new_name);
  if (stream == nullptr) {
    if (!report_refusal) return false;
    std::error_code why = open_refusal_reason(last_error(), new_name);
    fail_report_for(report_for_open_error(why), unit, shown, reason_text(why));
  }
  std::setvbuf(stream, nullptr, _IONBF, 0);

  auto file = std::make_unique<OpenFile>();
  file->unit = unit;
  file->path = shown;
  file->stream = stream;
  file->writable = true;
  file->cut_done = true;  // new, empty
  file->new_file_name = new_name;
  file->whole_name = path;
  file->out.reserve(output_room);
  table().push_back(std::move(file));
  return true;
}

}  // namespace

void open_whole_file(int unit, std::string_view name) { open_whole(unit, name, true); }

bool try_open_whole_file(int unit, std::string_view name) { return open_whole(unit, name, false); }

void check_whole_file_name(int unit, std::string_view name) {
  std::string_view bare = without_blanks(name);
  refuse_non_file(unit, std::string(bare), detail::shown_path(bare));
}

bool names_a_file(std::string_view name) {
  const std::string_view bare = without_blanks(name);
  if (bare.find('\0') != std::string_view::npos) return false;
  std::error_code refused;
  return std::filesystem::exists(std::string(bare), refused) && !refused;
}

void set_created_diagnosis(int unit, std::string_view diagnosis) {
  detail::file_for(unit).created_diagnosis = diagnosis;
}

void close_file(int unit) {
  using namespace detail;
  if (unit == console_output) {
    flush_output(*find_file(console_output));
    return;
  }
  release_file(unit, true);
}

}  // namespace freefmt
