#pragma once
// A fresh folder of its own for one test, removed with everything in it at the end. Names are
// unique, so test programs running side by side never share one.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kest::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kest") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace kest::testing
