/*
 * Runs the build directory's install step into a fresh temporary directory and hands out its path.
 * The first call of InstalledPrefix does the work by constructing a static object, later calls in
 * the same process share that tree, and its destructor deletes it at exit.
 */
#include "installed_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <system_error>

namespace install_test {

namespace {

class Tree {
 public:
  Tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tbf-install-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place and creates the directory for
    // its owner only, hence the wider permissions below.
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary prefix";
      return;
    }
    prefix_ = pattern;
    // The unprivileged runs need to reach the programs.
    std::filesystem::permissions(
        prefix_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
    const cli_test::Finished install =
        cli_test::RunProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix_.string()});
    EXPECT_EQ(install.status, 0) << install.out << install.err;
  }
  ~Tree() {
    std::error_code ignored;
    if (!prefix_.empty()) std::filesystem::remove_all(prefix_, ignored);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::filesystem::path& Prefix() const { return prefix_; }

 private:
  std::filesystem::path prefix_;
};

}  // namespace

const std::filesystem::path& InstalledPrefix() {
  static const Tree tree;
  return tree.Prefix();
}

}  // namespace install_test
