// A temporary home directory for one test: HOME points into a fresh folder
// below /tmp while the object lives, and is restored (or unset again) after.
#pragma once

#include <optional>
#include <string>

namespace tests {

// A fresh folder below /tmp, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class ScratchHome {
 public:
  // `home_name` is the home folder's name inside the scratch folder; it may
  // hold any bytes but "/" and NUL.
  explicit ScratchHome(const std::string& home_name = "home");
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  // The scratch folder (no special characters), the home inside it, and the
  // journal program's data folder inside the home, ending in "/".
  const std::string& Root() const { return root_.Path(); }
  const std::string& Home() const { return home_; }
  std::string DataFolder() const;

  void CreateDataFolder() const;
  // Creates an empty file at `path`, creating nothing else.
  static void Touch(const std::string& path);
  static bool Exists(const std::string& path);

 private:
  TempFolder root_;
  std::string home_;
  std::optional<std::string> saved_home_;
};

}  // namespace tests
