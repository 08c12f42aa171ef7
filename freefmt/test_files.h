// Test helper: files in a fresh temporary folder, opened through freefmt.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace freefmt::testing {

// Gives a test a randomly numbered folder and deletes it with its content on destruction, so its
// paths serve only while the object lives.
class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("freefmt-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  ~TempFolder() {
    // Takes the error as a code, since an exception leaving the destructor would end the test
    // process.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string write(const std::string& name, const std::string& content) const {
    // The temporary stream closes with this statement, before the path is returned; binary mode
    // keeps line ends as given.
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace freefmt::testing
