/*
 * Makes temporary folders and points HOME into one, so that a window built in a test finds its
 * data folder there. The ScratchHome destructor restores HOME first; its root_ member then deletes
 * the folder.
 */
#include "scratch_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tests {

TempFolder::TempFolder() {
  std::string pattern = "/tmp/tbf-window-XXXXXX";
  // mkdtemp writes the real name over the X characters in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScratchHome::ScratchHome(const std::string& home_name) {
  if (const char* home = std::getenv("HOME")) saved_home_ = home;
  home_ = root_.Path() + "/" + home_name;
  std::filesystem::create_directory(home_);
  setenv("HOME", home_.c_str(), 1);
}

ScratchHome::~ScratchHome() {
  if (saved_home_) {
    setenv("HOME", saved_home_->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

std::string ScratchHome::DataFolder() const {
  return home_ + "/Library/Containers/com.kvarnlund.Tripbook/Data/Kvarnlund AB/Tripbook/";
}

void ScratchHome::CreateDataFolder() const {
  std::filesystem::create_directories(DataFolder());
}

void ScratchHome::Touch(const std::string& path) {
  std::ofstream file(path);
  if (!file) throw std::runtime_error("cannot create " + path);
}

bool ScratchHome::Exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a link whose target is gone still exists.
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace tests
