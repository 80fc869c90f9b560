// Packs a generated data folder (256 MiB by default) the way the send button
// does and compares it with `zip -r -6` of the same files in the same run,
// for journal-like files and for incompressible ones.
//   packing_bench [--mib N] [--runs N] [--shape journal-like|incompressible|both]
// Each round packs with both, alternating which goes first. Printed per
// shape: the median of the per-round time ratios ours / zip with the least
// time of each beside it, the size ratio, the peak memory packing added
// beyond the archive, and the longest stretch the main thread went without
// handling window events while packing.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "journal_like_data.h"
#include "packing/data_folder_packing.h"
#include "platform/headless_ui.h"
#include "process_memory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTimeTarget = 0.5;
// A file that does not shrink costs a read, a CRC and a copy.
constexpr double kIncompressibleTimeTarget = 0.15;
constexpr double kSizeTarget = 1.01;
constexpr double kMemoryTargetMiB = 16;
constexpr double kGapTargetMs = 100;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The main thread's event handling, timed: every turn notes how long it was
// since the previous one (or since the timer started).
class TimedEventsUi : public platform::HeadlessUi {
 public:
  using HeadlessUi::HeadlessUi;
  void ProcessPendingEvents() override {
    Tick();
    HeadlessUi::ProcessPendingEvents();
  }
  void Start() {
    last_ = Clock::now();
    last_cpu_ms_ = ThreadCpuMs();
    longest_ms_ = 0;
    longest_cpu_ms_ = 0;
  }
  void Tick() {
    const auto now = Clock::now();
    const double cpu_ms = ThreadCpuMs();
    const double gap_ms = std::chrono::duration<double, std::milli>(now - last_).count();
    if (gap_ms > longest_ms_) {
      longest_ms_ = gap_ms;
      longest_cpu_ms_ = cpu_ms - last_cpu_ms_;
    }
    last_ = now;
    last_cpu_ms_ = cpu_ms;
  }
  double LongestMs() const { return longest_ms_; }
  // CPU time the main thread itself used in that longest stretch; the rest
  // it spent waiting (for its next turn or for a processor).
  double LongestCpuMs() const { return longest_cpu_ms_; }

 private:
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  Clock::time_point last_ = Clock::now();
  double last_cpu_ms_ = 0;
  double longest_ms_ = 0;
  double longest_cpu_ms_ = 0;
};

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

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t bytes = 0;
  double peak_beyond_archive_mib = 0;  // ours only
  double longest_gap_ms = 0;           // ours only
  double longest_gap_cpu_ms = 0;       // ours only: the main thread's own CPU time in it
};

Run PackOurs(const fs::path& folder, TimedEventsUi& ui) {
  const int64_t idle = bench_support::StatusBytes("VmRSS:");
  bench_support::ResetPeak();
  const double cpu_start = CpuSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  ui.Start();
  app::PackingResult result = app::PackDataFolder(folder.string() + "/", [](const auto&) {});
  ui.Tick();  // the stretch from the last turn until the press's handler returns
  Run run{SecondsSince(start), CpuSeconds(RUSAGE_SELF) - cpu_start, 0, 0, ui.LongestMs(),
          ui.LongestCpuMs()};
  if (result.outcome != app::PackingOutcome::kPacked)
    throw std::runtime_error("packing failed: " + result.error_message);
  run.bytes = result.archive->Size();
  run.peak_beyond_archive_mib = static_cast<double>(bench_support::StatusBytes("VmHWM:") - idle -
                                                    static_cast<int64_t>(run.bytes)) /
                                1048576.0;
  return run;
}

Run PackWithZip(const fs::path& folder, const fs::path& archive) {
  fs::remove(archive);  // zip would otherwise update the old archive
  const std::string command =
      "cd '" + folder.string() + "' && zip -r -6 -q '" + archive.string() + "' .";
  const double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed: " + command);
  const double seconds = SecondsSince(start);
  return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpu_start, fs::file_size(archive), 0, 0, 0};
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void BenchShape(const fs::path& work, bench::DataFolderShape shape, int runs, TimedEventsUi& ui) {
  const fs::path folder = work / "Tripbook";
  const fs::path reference = work / "reference.zip";
  fs::remove_all(folder);
  const uint64_t data_bytes = bench::WriteJournalLikeFolder(folder, shape);
  WarmCache(folder);
  std::printf("\n%s data folder: %.1f MiB in %d files\n", bench::ContentName(shape.content),
              static_cast<double>(data_bytes) / (1 << 20),
              shape.top_files + shape.backup_files + 1);

  std::vector<Run> ours_runs, zip_runs;
  std::vector<double> time_ratios, cpu_ratios;
  for (int i = 0; i < runs; ++i) {
    // Alternate who goes first, so neither always finds a busier machine.
    Run ours, zip;
    if (i % 2 == 0) {
      ours = PackOurs(folder, ui);
      zip = PackWithZip(folder, reference);
    } else {
      zip = PackWithZip(folder, reference);
      ours = PackOurs(folder, ui);
    }
    std::printf(
        "round %d: packing %.3f s (cpu %.3f s), zip -r -6 %.3f s (cpu %.3f s), ratio %.3f; "
        "longest main-thread gap %.1f ms (main thread's cpu in it %.2f ms)\n",
        i + 1, ours.seconds, ours.cpu_seconds, zip.seconds, zip.cpu_seconds,
        ours.seconds / zip.seconds, ours.longest_gap_ms, ours.longest_gap_cpu_ms);
    ours_runs.push_back(ours);
    zip_runs.push_back(zip);
    time_ratios.push_back(ours.seconds / zip.seconds);
    cpu_ratios.push_back(ours.cpu_seconds / zip.cpu_seconds);
  }
  const auto least = [](const std::vector<Run>& all, double Run::*field) {
    double best = 1e30;
    for (const Run& run : all) best = std::min(best, run.*field);
    return best;
  };
  const auto most = [](const std::vector<Run>& all, double Run::*field) {
    double worst = -1e30;
    for (const Run& run : all) worst = std::max(worst, run.*field);
    return worst;
  };
  const double time_ratio = Median(time_ratios);
  const double time_target = shape.content == bench::DataFolderShape::Content::kIncompressible
                                 ? kIncompressibleTimeTarget
                                 : kTimeTarget;
  const double size_ratio =
      static_cast<double>(ours_runs.back().bytes) / static_cast<double>(zip_runs.back().bytes);
  const double peak = most(ours_runs, &Run::peak_beyond_archive_mib);
  const double gap = most(ours_runs, &Run::longest_gap_ms);
  std::printf(
      "packing:   least %.3f s, archive %llu bytes (%.1f%% of the data)\n",
      least(ours_runs, &Run::seconds), static_cast<unsigned long long>(ours_runs.back().bytes),
      100.0 * static_cast<double>(ours_runs.back().bytes) / static_cast<double>(data_bytes));
  std::printf("zip -r -6: least %.3f s, archive %llu bytes\n", least(zip_runs, &Run::seconds),
              static_cast<unsigned long long>(zip_runs.back().bytes));
  std::printf("[%s] time ratio, median of %d rounds: %.3f (target <= %.2f) %s\n",
              bench::ContentName(shape.content), runs, time_ratio, time_target,
              Verdict(time_ratio <= time_target));
  std::printf("[%s] cpu time ratio, median: %.3f (least cpu %.3f s / %.3f s)\n",
              bench::ContentName(shape.content), Median(cpu_ratios),
              least(ours_runs, &Run::cpu_seconds), least(zip_runs, &Run::cpu_seconds));
  std::printf("[%s] size ratio: %.4f (target <= %.2f) %s\n", bench::ContentName(shape.content),
              size_ratio, kSizeTarget, Verdict(size_ratio <= kSizeTarget));
  std::printf(
      "[%s] peak memory of packing beyond the archive, worst round: %.1f MiB "
      "(target <= %.0f) %s\n",
      bench::ContentName(shape.content), peak, kMemoryTargetMiB, Verdict(peak <= kMemoryTargetMiB));
  std::printf(
      "[%s] longest main-thread gap without event handling, worst round: %.1f ms "
      "(target <= %.0f) %s\n",
      bench::ContentName(shape.content), gap, kGapTargetMs, Verdict(gap <= kGapTargetMs));
}

int Main(int argc, char** argv) {
  uint64_t mib = 256;
  int runs = 3;
  std::string shapes = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mib") {
      mib = std::stoull(argv[i + 1]);
    } else if (option == "--runs") {
      runs = std::max(1, std::stoi(argv[i + 1]));
    } else if (option == "--shape") {
      shapes = argv[i + 1];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--mib N] [--runs N] [--shape journal-like|incompressible|both]\n",
                   argv[0]);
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

  // A pool as large as the window program's.
  TimedEventsUi ui(std::max(1u, std::thread::hardware_concurrency()));
  platform::InstallUi(&ui);
  int status = 0;
  std::printf("load average at start: %s; %u cores\n", LoadAverage().c_str(),
              std::thread::hardware_concurrency());
  try {
    for (const auto content : {bench::DataFolderShape::Content::kJournalLike,
                               bench::DataFolderShape::Content::kIncompressible}) {
      if (shapes != "both" && shapes != bench::ContentName(content)) continue;
      bench::DataFolderShape shape;
      shape.content = content;
      shape.total_bytes = mib << 20;
      BenchShape(work, shape, runs, ui);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "packing_bench: %s\n", error.what());
    status = 1;
  }
  std::printf("\nload average at end: %s\n", LoadAverage().c_str());
  platform::InstallUi(nullptr);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}
