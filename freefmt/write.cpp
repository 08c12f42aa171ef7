// The free-format write, the fixed-format text write and the E21.12E3 write.
#include "freefmt/write.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "freefmt/failure_report.h"
#include "freefmt/fields.h"
#include "freefmt/file_table.h"
#include "freefmt/platform.h"

namespace freefmt {
namespace {

constexpr std::size_t free_record_length = 80;

// The first record written to a file removes its old content; a file opened
// for reading only cannot take one.
void cut_for_first_record(detail::OpenFile& file) {
  detail::settle_output();
  const int unit = file.unit;
  if (!file.writable) {
    detail::fail_report_for(error_during_write, unit, file.path, "the file is open for reading only");
  }
  if (file.stream == nullptr) {
    detail::open_when_used(file, true);
  } else {
    // Through the open file, never through its name: the name may be too
    // long for the platform, or stand for another file by now.
    std::error_code ec = detail::cut_to_empty(file.stream);
    if (!ec) {
      errno = 0;
      if (std::fseek(file.stream, 0, SEEK_SET) != 0) ec = {errno, std::generic_category()};
    }
    if (ec) detail::fail_report_for(error_during_write, unit, file.path, detail::reason_text(ec));
  }
  file.cut_done = true;
}

detail::OpenFile& ready_for_output(detail::OpenFile& file) {
  if (!file.cut_done) cut_for_first_record(file);
  return file;
}

detail::OpenFile& output_file(int unit) { return ready_for_output(detail::file_for(unit)); }

void put(detail::OpenFile& file, std::string_view text) { file.out.append(text.data(), text.size()); }

// A record is complete: the console shows it at once, a file collects a block.
void record_done(detail::OpenFile& file) {
  if (file.console || file.out.size() >= detail::output_block) detail::flush_output(file);
}

void end_record(detail::OpenFile& file) {
  put(file, "\r\n");
  record_done(file);
}

// The field of the second value of an E21.12E3 record, from the two kept
// when it is one of them.
const std::array<char, exponent_field_width>& second_field(detail::OpenFile& file, double x) {
  auto& kept = file.second_fields;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  std::size_t& used = file.last_second_used;
  if (bits != kept[used].bits) {
    used ^= 1;
    if (bits != kept[used].bits) kept[used] = {bits, exponent_field(x)};
  }
  return kept[used].field;
}

// Lays out one free-format write record by record.
class FreeRecord {
 public:
  explicit FreeRecord(detail::OpenFile& file) : file_(file) {}

  void text(std::string_view t) {
    bool blank = leading_blank_pending_ || after_number_;
    if (column_ > 0 && column_ + t.size() + (blank ? 1 : 0) > free_record_length) {
      next_record();
      blank = true;
    }
    if (blank) put_blank();
    // A text longer than a whole record goes on in the next ones, each again
    // beginning with one blank.
    while (t.size() > free_record_length - column_) {
      std::size_t part = free_record_length - column_;
      put(file_, t.substr(0, part));
      t.remove_prefix(part);
      next_record();
      put_blank();
    }
    put(file_, t);
    column_ += t.size();
    after_number_ = false;
  }

  template <std::size_t W>
  void number(const std::array<char, W>& field) {
    if (W > free_record_length - column_) next_record();
    put(file_, {field.data(), W});
    column_ += W;
    leading_blank_pending_ = false;
    after_number_ = true;
  }

  void finish() { end_record(file_); }

 private:
  void next_record() {
    end_record(file_);
    column_ = 0;
    leading_blank_pending_ = true;
    after_number_ = false;
  }

  void put_blank() {
    put(file_, " ");
    ++column_;
    leading_blank_pending_ = false;
  }

  detail::OpenFile& file_;
  std::size_t column_ = 0;
  bool leading_blank_pending_ = true;
  bool after_number_ = false;
};

}  // namespace

void write_free(int unit, std::span<const WriteItem> items) {
  FreeRecord record(output_file(unit));
  for (const WriteItem& item : items) {
    if (const auto* t = std::get_if<std::string_view>(&item)) {
      record.text(*t);
    } else if (const auto* x = std::get_if<double>(&item)) {
      record.number(real_field(*x));
    } else {
      record.number(integer_field(std::get<std::int32_t>(item)));
    }
  }
  record.finish();
}

void write_free(int unit, std::initializer_list<WriteItem> items) {
  write_free(unit, std::span<const WriteItem>(items.begin(), items.size()));
}

void write_text_line(int unit, std::string_view text) {
  detail::OpenFile& file = output_file(unit);
  put(file, text);
  end_record(file);
}

void write_fixed_e(int unit, double first, double second) {
  const std::array<double, 2> record{first, second};
  RecordFile(unit).write_fixed_e(std::span<const std::array<double, 2>>(&record, 1));
}

RecordFile::RecordFile(int unit) : file_(&detail::file_for(unit)) {}

void RecordFile::write_fixed_e(std::span<const std::array<double, 2>> records) const {
  // The waveform files' hot path: the records are laid out in place at the
  // end of the output buffer, which goes out after the same record as with
  // one record at a time (the one that fills the block, or each one for the
  // console).
  detail::OpenFile& file = ready_for_output(*file_);
  constexpr std::size_t W = exponent_field_width;
  constexpr std::size_t length = 2 * W + 2;
  while (!records.empty()) {
    const std::size_t at = file.out.size();
    const std::size_t to_fill = at < detail::output_block ? (detail::output_block - at + length - 1) / length : 1;
    const std::size_t count = file.console ? 1 : std::min(records.size(), to_fill);
    file.out.resize(at + count * length);
    char* record = file.out.data() + at;
    for (const auto& [first, second] : records.first(count)) {
      put_exponent_field(first, record);
      std::memcpy(record + W, second_field(file, second).data(), W);
      record[2 * W] = '\r';
      record[2 * W + 1] = '\n';
      record += length;
    }
    record_done(file);
    records = records.subspan(count);
  }
}

}  // namespace freefmt
