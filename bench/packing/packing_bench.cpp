// Packs a generated data folder (256 MiB by default) the way the send button
// does and compares it with `zip -r -6` of the same files in the same run.
//   packing_bench [--mib N] [--runs N]
// Prints the best time of each over the runs and the ratios ours / zip.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal_like_data.h"
#include "packing/data_folder_packing.h"
#include "platform/headless_ui.h"

namespace {

namespace fs = std::filesystem;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads every file once so that both contenders find them in the page cache.
void WarmCache(const fs::path& folder) {
  std::vector<char> buffer(1 << 20);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    }
  }
}

// User plus system CPU seconds of this process or of its finished children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t bytes = 0;
};

Run PackOurs(const fs::path& folder) {
  const double cpu_start = CpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  const app::PackingResult result = app::PackDataFolder(folder.string() + "/", [](const auto&) {});
  Run run{SecondsSince(start), CpuSeconds(RUSAGE_SELF) - cpu_start, 0};
  if (result.outcome != app::PackingOutcome::kPacked)
    throw std::runtime_error("packing failed: " + result.error_message);
  run.bytes = result.archive->Size();
  return run;
}

Run PackWithZip(const fs::path& folder, const fs::path& archive) {
  fs::remove(archive);  // zip would otherwise update the old archive
  const std::string command =
      "cd '" + folder.string() + "' && zip -r -6 -q '" + archive.string() + "' .";
  const double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed: " + command);
  const double seconds = SecondsSince(start);
  return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpu_start, fs::file_size(archive)};
}

int Main(int argc, char** argv) {
  uint64_t mib = 256;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mib") {
      mib = std::stoull(argv[i + 1]);
    } else if (option == "--runs") {
      runs = std::stoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: %s [--mib N] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  if (std::system("zip -v >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "zip is not installed (scripts/install-deps.sh installs it)\n");
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "packing-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path work = pattern;
  const fs::path folder = work / "Tripbook";
  const fs::path reference = work / "reference.zip";

  platform::HeadlessUi ui(1);
  platform::InstallUi(&ui);
  int status = 0;
  try {
    bench::DataFolderShape shape;
    shape.total_bytes = mib << 20;
    const uint64_t data_bytes = bench::WriteJournalLikeFolder(folder, shape);
    WarmCache(folder);
    std::printf("data folder: %.1f MiB in %d files\n", static_cast<double>(data_bytes) / (1 << 20),
                shape.top_files + shape.backup_files + 1);

    Run best_ours{1e30, 0, 0};
    Run best_zip{1e30, 0, 0};
    double least_cpu_ours = 1e30;
    double least_cpu_zip = 1e30;
    for (int i = 0; i < runs; ++i) {
      // Alternate who goes first, so neither always finds a busier machine.
      Run ours, zip;
      if (i % 2 == 0) {
        ours = PackOurs(folder);
        zip = PackWithZip(folder, reference);
      } else {
        zip = PackWithZip(folder, reference);
        ours = PackOurs(folder);
      }
      std::printf("run %d: packing %.3f s (cpu %.3f s), zip -r -6 %.3f s (cpu %.3f s)\n", i + 1,
                  ours.seconds, ours.cpu_seconds, zip.seconds, zip.cpu_seconds);
      if (ours.seconds < best_ours.seconds) best_ours = ours;
      if (zip.seconds < best_zip.seconds) best_zip = zip;
      least_cpu_ours = std::min(least_cpu_ours, ours.cpu_seconds);
      least_cpu_zip = std::min(least_cpu_zip, zip.cpu_seconds);
    }
    const double time_ratio = best_ours.seconds / best_zip.seconds;
    const double cpu_ratio = least_cpu_ours / least_cpu_zip;
    const double size_ratio =
        static_cast<double>(best_ours.bytes) / static_cast<double>(best_zip.bytes);
    std::printf("packing:   %.3f s, archive %llu bytes (%.1f%% of the data)\n", best_ours.seconds,
                static_cast<unsigned long long>(best_ours.bytes),
                100.0 * static_cast<double>(best_ours.bytes) / static_cast<double>(data_bytes));
    std::printf("zip -r -6: %.3f s, archive %llu bytes\n", best_zip.seconds,
                static_cast<unsigned long long>(best_zip.bytes));
    std::printf("time ratio %.3f (target <= 1.2) %s\n", time_ratio,
                time_ratio <= 1.2 ? "met" : "MISSED");
    std::printf("cpu time ratio %.3f (least cpu %.3f s / %.3f s; steadier on a busy machine)\n",
                cpu_ratio, least_cpu_ours, least_cpu_zip);
    std::printf("size ratio %.4f (target <= 1.01) %s\n", size_ratio,
                size_ratio <= 1.01 ? "met" : "MISSED");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "packing_bench: %s\n", error.what());
    status = 1;
  }
  platform::InstallUi(nullptr);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}
