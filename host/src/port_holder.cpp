/*
 * Finds the process that keeps a device node busy and names it, going by what Linux shows under
 * /proc. FindPortHolder asks three sources in order: a lock on the node itself, a lock on the
 * unit's claim file, then the open descriptors of other processes. A later source is asked only
 * while no pid has been found. Whatever cannot be read counts as no evidence, so the answer is
 * then empty and no error is raised.
 */
#include "host/port_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "device/link/port_claim.h"

namespace host {

namespace {

// The whole text must be one positive decimal number: "4242" gives 4242, while "self", "12a" and
// "" give nothing. OnlyOtherOpener relies on this to skip the entries of /proc that are not
// processes.
std::optional<pid_t> ParsePid(const std::string& text) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return {};
  return pid;
}

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 00:05:123 0 EOF", the node as the
// file system's major and minor in hexadecimal and the inode in decimal. Lines of waiting
// locks ("1: -> FLOCK ...") hold nothing.
std::optional<pid_t> LockHolder(const std::string& line, const struct stat& node) {
  std::istringstream fields(line);
  std::string number, kind, mode, access, pid, where;
  if (!(fields >> number >> kind) || kind == "->") return {};
  if (!(fields >> mode >> access >> pid >> where)) return {};
  // In "00:05:123" the colons are at 2 and 5, which leaves 00, 05 and 123 to parse.
  const std::size_t first = where.find(':');
  const std::size_t second = where.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  unsigned major_number = 0, minor_number = 0;
  unsigned long long inode = 0;
  const char* text = where.data();
  if (std::from_chars(text, text + first, major_number, 16).ec != std::errc() ||
      std::from_chars(text + first + 1, text + second, minor_number, 16).ec != std::errc() ||
      std::from_chars(text + second + 1, text + where.size(), inode).ec != std::errc()) {
    return {};
  }
  // An inode number is unique only within its file system, so the device numbers must match too.
  // st_dev is the file system the node lies on, not the device the node stands for.
  if (major_number != major(node.st_dev) || minor_number != minor(node.st_dev) ||
      inode != static_cast<unsigned long long>(node.st_ino)) {
    return {};
  }
  return ParsePid(pid);
}

std::optional<pid_t> LockingProcess(const struct stat& node) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (const std::optional<pid_t> pid = LockHolder(line, node)) return pid;
  }
  return {};
}

bool HasDeviceOpen(const std::string& process, const struct stat& node) {
  const std::string folder = "/proc/" + process + "/fd";
  DIR* descriptors = opendir(folder.c_str());
  // A process that has ended or belongs to another user may not let its folder be read; it counts
  // as not having the device open.
  if (descriptors == nullptr) return false;
  bool open = false;
  while (const dirent* entry = readdir(descriptors)) {
    if (entry->d_name[0] == '.') continue;
    struct stat target {};
    // stat follows the descriptor's link to the open file, and st_rdev compares the device itself,
    // so an opening through another node of the same device also counts.
    if (stat((folder + "/" + entry->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
        target.st_rdev == node.st_rdev) {
      open = true;
      break;
    }
  }
  closedir(descriptors);
  return open;
}

// The one process besides this one with the device open; nothing for none or several.
std::optional<pid_t> OnlyOtherOpener(const struct stat& node) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return {};
  const pid_t self = getpid();
  std::optional<pid_t> found;
  bool several = false;
  while (const dirent* entry = readdir(processes)) {
    const std::optional<pid_t> pid = ParsePid(entry->d_name);
    if (!pid || *pid == self || !HasDeviceOpen(entry->d_name, node)) continue;
    if (found) {
      several = true;
      break;
    }
    found = pid;
  }
  closedir(processes);
  if (several) return {};
  return found;
}

// The base name of the program's first argument, else its short command name.
std::string ProgramName(pid_t pid) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::ifstream command_line(folder + "/cmdline", std::ios::binary);
  std::string first;
  std::getline(command_line, first, '\0');
  // "/usr/bin/tool" gives "tool". Without a slash rfind returns npos, npos + 1 is 0 and the text
  // stays whole.
  if (!first.empty()) return first.substr(first.rfind('/') + 1);
  std::ifstream command(folder + "/comm");
  std::string name;
  std::getline(command, name);
  return name;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const std::string& path) {
  struct stat node {};
  if (stat(path.c_str(), &node) != 0) return {};
  std::optional<pid_t> pid = LockingProcess(node);
  if (!pid) {
    // A program restarting the unit holds only the unit's claim until it opens the port again.
    struct stat claim {};
    const std::string file = PortClaimFile(PortClaimKey(path));
    // lstat does not follow a symbolic link, so a link in the claim file's place is ignored.
    if (lstat(file.c_str(), &claim) == 0 && S_ISREG(claim.st_mode)) pid = LockingProcess(claim);
  }
  if (!pid && S_ISCHR(node.st_mode)) pid = OnlyOtherOpener(node);
  // A lock held by this process ends the search above and is then reported as no holder.
  if (!pid || *pid == getpid()) return {};
  return PortHolder{*pid, ProgramName(*pid)};
}

}  // namespace host
