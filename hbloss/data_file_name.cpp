#include "hbloss/data_file_name.h"

#include "freefmt/files.h"
#include "freefmt/text.h"

namespace hbloss {

std::string_view name_on_line(std::string_view line) {
  std::string_view name = line.substr(0, data_file_name_limit);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && (freefmt::is_blank(name.back()) || name.back() == '\r')) name.remove_suffix(1);
  // The size test keeps a lone quote from counting as both ends of a pair.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

std::string data_file_name(std::string_view line) {
  const std::string_view name = name_on_line(line);
  const std::string_view old_name = freefmt::without_blanks(line.substr(0, old_name_width));
  // If neither reading names a file, the whole name is returned.
  if (old_name != name && !freefmt::names_a_file(name) && freefmt::names_a_file(old_name)) return std::string(old_name);
  return std::string(name);
}

}  // namespace hbloss
