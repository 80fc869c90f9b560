// Packs generated data folders the way the send button does and compares it,
// on the same files in the same run, with `zip -r -6`, with `tar | pigz -6`
// and with 7-Zip's zip writer at its normal level (`7z a -tzip -mx=5`), the
// last two when installed, for journal-like files and for incompressible
// ones; an incompressible folder is also read into one fresh buffer with a
// CRC, the least any packing can do.
//   packing_bench [--mib N[,N...]] [--runs N] [--cores N]
//                 [--shape journal-like|incompressible|both]
// With several sizes, ours also packs them all once a round, taking turns,
// for the time per MiB of each size against the best. --cores N pins this
// process, its pool of N workers and every peer (with N threads) to N
// processors; without it all processors and a pool as large as the window
// program's. Each round runs every contender once, the first one changing
// from round to round. Printed per shape and size: every round, the medians,
// the median per-round ratios against each peer, the size ratio, the peak
// memory packing added beyond the archive, and the longest stretch the main
// thread went without handling window events (with its own CPU time and its
// wait for a processor in it).
#include <fcntl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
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

// Against the faster of pigz and 7-Zip, and against zip.
constexpr double kPeerTimeTarget = 1.0;
constexpr double kZipTimeTarget = 0.3;
// A file that does not shrink costs one read into its place and a CRC.
constexpr double kIncompressibleTimeTarget = 1.5;
constexpr double kPerMibTarget = 1.5;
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
    last_runqueue_ms_ = RunqueueMs();
    longest_ms_ = 0;
    longest_cpu_ms_ = 0;
    longest_runqueue_ms_ = 0;
  }
  void Tick() {
    const auto now = Clock::now();
    const double cpu_ms = ThreadCpuMs();
    const double runqueue_ms = RunqueueMs();
    const double gap_ms = std::chrono::duration<double, std::milli>(now - last_).count();
    if (gap_ms > longest_ms_) {
      longest_ms_ = gap_ms;
      longest_cpu_ms_ = cpu_ms - last_cpu_ms_;
      longest_runqueue_ms_ = runqueue_ms - last_runqueue_ms_;
    }
    last_ = now;
    last_cpu_ms_ = cpu_ms;
    last_runqueue_ms_ = runqueue_ms;
  }
  double LongestMs() const { return longest_ms_; }
  // In that longest stretch: the CPU time the main thread itself used, and
  // the time it was ready to run but waited for a processor; the rest it was
  // blocked (waiting for its next turn, a lock, the disk).
  double LongestCpuMs() const { return longest_cpu_ms_; }
  double LongestRunqueueMs() const { return longest_runqueue_ms_; }

 private:
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  // The second field of the thread's schedstat: nanoseconds spent runnable
  // on a run queue; 0 where the kernel keeps no such statistics.
  static double RunqueueMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long on_cpu = 0, waiting = 0;
    if (!(in >> on_cpu >> waiting)) return 0;
    return static_cast<double>(waiting) / 1e6;
  }

  Clock::time_point last_ = Clock::now();
  double last_cpu_ms_ = 0;
  double last_runqueue_ms_ = 0;
  double longest_ms_ = 0;
  double longest_cpu_ms_ = 0;
  double longest_runqueue_ms_ = 0;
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
  double longest_gap_runqueue_ms = 0;  // ours only: its wait for a processor in it
};

Run PackOurs(const fs::path& folder, TimedEventsUi& ui) {
  // What earlier rounds freed goes back to the system first, so that every
  // round's peak is what a first press of the button adds.
  malloc_trim(0);
  const int64_t idle = bench_support::StatusBytes("VmRSS:");
  bench_support::ResetPeak();
  const double cpu_start = CpuSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  ui.Start();
  app::PackingResult result = app::PackDataFolder(folder.string() + "/", [](const auto&) {});
  ui.Tick();  // the stretch from the last turn until the press's handler returns
  Run run{SecondsSince(start),
          CpuSeconds(RUSAGE_SELF) - cpu_start,
          0,
          0,
          ui.LongestMs(),
          ui.LongestCpuMs(),
          ui.LongestRunqueueMs()};
  if (result.outcome != app::PackingOutcome::kPacked)
    throw std::runtime_error("packing failed: " + result.error_message);
  run.bytes = result.archive->Size();
  run.peak_beyond_archive_mib = static_cast<double>(bench_support::StatusBytes("VmHWM:") - idle -
                                                    static_cast<int64_t>(run.bytes)) /
                                1048576.0;
  return run;
}

// Every file of the folder read into one fresh buffer, with the CRC of each;
// kept where the compiler cannot leave the CRCs out.
volatile uint32_t read_crcs = 0;
Run ReadIntoOneBuffer(const fs::path& folder) {
  const double cpu_start = CpuSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  std::vector<fs::path> files;
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files.push_back(entry.path());
    total += entry.file_size();
  }
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[total]);
  uint64_t at = 0;
  uint32_t crcs = 0;
  for (const fs::path& path : files) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    const uint64_t begin = at;
    for (;;) {
      const ssize_t got = read(fd, buffer.get() + at, static_cast<std::size_t>(total - at));
      if (got <= 0) break;
      at += static_cast<uint64_t>(got);
    }
    close(fd);
    crcs ^= libdeflate_crc32(0, buffer.get() + begin, static_cast<std::size_t>(at - begin));
  }
  read_crcs = crcs;
  return {SecondsSince(start), CpuSeconds(RUSAGE_SELF) - cpu_start, at};
}

// Another archiver, run on the same folder through the shell.
struct Peer {
  std::string name;
  // The shell command that packs `folder` into `archive` with `threads` threads.
  std::function<std::string(const fs::path& folder, const fs::path& archive, unsigned threads)>
      command;
};

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<Peer> InstalledPeers() {
  std::vector<Peer> peers;
  const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
  peers.push_back(
      {"zip -r -6", [quoted](const fs::path& folder, const fs::path& archive, unsigned) {
         return "cd " + quoted(folder) + " && zip -r -6 -q " + quoted(archive) + " .";
       }});
  if (Installed("pigz")) {
    peers.push_back({"tar | pigz -6",
                     [quoted](const fs::path& folder, const fs::path& archive, unsigned threads) {
                       return "cd " + quoted(folder) + " && tar -cf - . | pigz -6 -p " +
                              std::to_string(threads) + " > " + quoted(archive);
                     }});
  } else {
    std::printf("pigz is not installed (scripts/install-deps.sh installs it): left out\n");
  }
  const std::string seven = Installed("7zz") ? "7zz" : Installed("7z") ? "7z" : "";
  if (!seven.empty()) {
    peers.push_back(
        {"7z a -tzip -mx=5",
         [quoted, seven](const fs::path& folder, const fs::path& archive, unsigned threads) {
           return "cd " + quoted(folder) + " && " + seven +
                  " a -tzip -mx=5 -mmt=" + std::to_string(threads) + " -bd -bso0 -bsp0 " +
                  quoted(archive) + " . >/dev/null";
         }});
  } else {
    std::printf("7-Zip is not installed (scripts/install-deps.sh installs it): left out\n");
  }
  return peers;
}

Run RunPeer(const Peer& peer, const fs::path& folder, const fs::path& archive, unsigned threads) {
  fs::remove(archive);  // zip would otherwise update the old archive
  const std::string command = peer.command(folder, archive, threads);
  const double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error(peer.name + " failed: " + command);
  const double seconds = SecondsSince(start);
  return {seconds, CpuSeconds(RUSAGE_CHILDREN) - cpu_start, fs::file_size(archive)};
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

struct Settings {
  std::vector<uint64_t> mibs{256};
  int runs = 3;
  std::string shapes = "both";
  unsigned cores = 0;  // 0: not pinned
};

struct ShapeResult {
  uint64_t mib = 0;
  fs::path folder;
};

double Least(const std::vector<Run>& runs, double Run::*field) {
  double best = 1e30;
  for (const Run& run : runs) best = std::min(best, run.*field);
  return best;
}

double Most(const std::vector<Run>& runs, double Run::*field) {
  double worst = -1e30;
  for (const Run& run : runs) worst = std::max(worst, run.*field);
  return worst;
}

double MedianOf(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(run.*field);
  return Median(values);
}

ShapeResult BenchShape(const fs::path& work, bench::DataFolderShape shape, const Settings& settings,
                       unsigned threads, const std::vector<Peer>& peers, TimedEventsUi& ui) {
  const fs::path folder = work / ("Tripbook-" + std::to_string(shape.total_bytes >> 20));
  fs::remove_all(folder);
  const uint64_t data_bytes = bench::WriteJournalLikeFolder(folder, shape);
  WarmCache(folder);
  const bool incompressible = shape.content == bench::DataFolderShape::Content::kIncompressible;
  const std::string label = std::string(bench::ContentName(shape.content)) + " " +
                            std::to_string(shape.total_bytes >> 20) + " MiB";
  std::printf("\n%s data folder: %.1f MiB in %d files; %u threads each\n", label.c_str(),
              static_cast<double>(data_bytes) / (1 << 20), shape.top_files + shape.backup_files + 1,
              threads);

  // Contender 0 is ours, then the peers, then (incompressible) the plain read.
  const std::size_t contenders = 1 + peers.size() + (incompressible ? 1 : 0);
  std::vector<std::vector<Run>> runs(contenders);
  for (int round = 0; round < settings.runs; ++round) {
    std::vector<Run> got(contenders);
    for (std::size_t k = 0; k < contenders; ++k) {
      // A different contender goes first in every round.
      const std::size_t c = (k + static_cast<std::size_t>(round)) % contenders;
      if (c == 0) {
        got[c] = PackOurs(folder, ui);
      } else if (c <= peers.size()) {
        got[c] =
            RunPeer(peers[c - 1], folder, work / ("peer" + std::to_string(c) + ".zip"), threads);
      } else {
        got[c] = ReadIntoOneBuffer(folder);
      }
    }
    std::ostringstream line;
    line.precision(3);
    line << std::fixed << "round " << round + 1 << ": packing " << got[0].seconds << " s (cpu "
         << got[0].cpu_seconds << " s)";
    for (std::size_t p = 0; p < peers.size(); ++p)
      line << ", " << peers[p].name << " " << got[p + 1].seconds << " s (cpu "
           << got[p + 1].cpu_seconds << " s)";
    if (incompressible) line << ", one-buffer read " << got.back().seconds << " s";
    line.precision(1);
    line << "; memory beyond the archive " << got[0].peak_beyond_archive_mib
         << " MiB; longest main-thread gap " << got[0].longest_gap_ms << " ms (cpu "
         << got[0].longest_gap_cpu_ms << " ms, runqueue " << got[0].longest_gap_runqueue_ms
         << " ms)";
    std::printf("%s\n", line.str().c_str());
    for (std::size_t c = 0; c < contenders; ++c) runs[c].push_back(got[c]);
  }

  const auto ratios = [&](std::size_t c) {
    std::vector<double> values;
    for (int round = 0; round < settings.runs; ++round)
      values.push_back(runs[0][static_cast<std::size_t>(round)].seconds /
                       runs[c][static_cast<std::size_t>(round)].seconds);
    return Median(values);
  };
  const std::vector<Run>& ours = runs[0];
  std::printf("packing: median %.3f s, least %.3f s, cpu %.3f s, archive %llu bytes (%.1f%%)\n",
              MedianOf(ours, &Run::seconds), Least(ours, &Run::seconds),
              MedianOf(ours, &Run::cpu_seconds), static_cast<unsigned long long>(ours.back().bytes),
              100.0 * static_cast<double>(ours.back().bytes) / static_cast<double>(data_bytes));
  for (std::size_t p = 0; p < peers.size(); ++p) {
    const std::vector<Run>& peer = runs[p + 1];
    std::printf(
        "%s: median %.3f s, least %.3f s, cpu %.3f s, archive %llu bytes; "
        "ours / it: time %.3f, size %.4f\n",
        peers[p].name.c_str(), MedianOf(peer, &Run::seconds), Least(peer, &Run::seconds),
        MedianOf(peer, &Run::cpu_seconds), static_cast<unsigned long long>(peer.back().bytes),
        ratios(p + 1),
        static_cast<double>(ours.back().bytes) / static_cast<double>(peer.back().bytes));
  }
  const char* name = label.c_str();
  if (incompressible) {
    const double ratio = ratios(contenders - 1);
    std::printf(
        "[%s] time against one read into one fresh buffer with a CRC (median %.3f s), "
        "median of per-round ratios: %.3f (target <= %.1f) %s\n",
        name, MedianOf(runs.back(), &Run::seconds), ratio, kIncompressibleTimeTarget,
        Verdict(ratio <= kIncompressibleTimeTarget));
  } else {
    // The faster of pigz and 7-Zip in each round.
    std::vector<double> fastest;
    for (int round = 0; round < settings.runs && peers.size() > 1; ++round) {
      double best = 1e30;
      for (std::size_t p = 1; p < peers.size(); ++p)
        best = std::min(best, runs[p + 1][static_cast<std::size_t>(round)].seconds);
      fastest.push_back(ours[static_cast<std::size_t>(round)].seconds / best);
    }
    if (!fastest.empty()) {
      const double ratio = Median(fastest);
      std::printf(
          "[%s] time against the faster of pigz and 7-Zip, median of per-round ratios: "
          "%.3f (target <= %.1f) %s\n",
          name, ratio, kPeerTimeTarget, Verdict(ratio <= kPeerTimeTarget));
    }
    const double zip_ratio = ratios(1);
    std::printf(
        "[%s] time against zip -r -6, median of per-round ratios: %.3f (target <= %.1f) "
        "%s\n",
        name, zip_ratio, kZipTimeTarget, Verdict(zip_ratio <= kZipTimeTarget));
  }
  const double size_ratio =
      static_cast<double>(ours.back().bytes) / static_cast<double>(runs[1].back().bytes);
  std::printf("[%s] size against zip -r -6: %.4f (target <= %.2f) %s\n", name, size_ratio,
              kSizeTarget, Verdict(size_ratio <= kSizeTarget));
  const double peak = Most(ours, &Run::peak_beyond_archive_mib);
  std::printf(
      "[%s] peak memory of packing beyond the archive, worst round: %.1f MiB "
      "(target <= %.0f) %s\n",
      name, peak, kMemoryTargetMiB, Verdict(peak <= kMemoryTargetMiB));
  const Run& worst = *std::max_element(ours.begin(), ours.end(), [](const Run& a, const Run& b) {
    return a.longest_gap_ms < b.longest_gap_ms;
  });
  const double gap = worst.longest_gap_ms;
  std::printf(
      "[%s] longest main-thread gap without event handling, worst round: %.1f ms "
      "(in it the main thread's cpu %.2f ms, waiting for a processor %.2f ms) "
      "(target <= %.0f) %s\n",
      name, gap, worst.longest_gap_cpu_ms, worst.longest_gap_runqueue_ms, kGapTargetMs,
      Verdict(gap <= kGapTargetMs));
  return {shape.total_bytes >> 20, folder};
}

// Packs every size once a round, the sizes taking turns, so that a machine
// whose load changes meanwhile weighs on all of them alike; prints the
// median time per MiB of each against the best.
void ComparePerMib(const std::vector<ShapeResult>& sizes, const char* content, int runs,
                   TimedEventsUi& ui) {
  std::vector<std::vector<double>> seconds(sizes.size());
  for (int round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const std::size_t s = (k + static_cast<std::size_t>(round)) % sizes.size();
      seconds[s].push_back(PackOurs(sizes[s].folder, ui).seconds);
    }
  }
  std::vector<double> per_mib;
  for (std::size_t s = 0; s < sizes.size(); ++s)
    per_mib.push_back(Median(seconds[s]) / static_cast<double>(sizes[s].mib));
  const double best = *std::min_element(per_mib.begin(), per_mib.end());
  std::printf("\n");
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    const double ratio = per_mib[s] / best;
    std::printf(
        "[%s] %llu MiB, sizes taking turns, median of %d: %.2f ms per MiB, %.2f of the "
        "best (target <= %.1f) %s\n",
        content, static_cast<unsigned long long>(sizes[s].mib), runs, per_mib[s] * 1e3, ratio,
        kPerMibTarget, Verdict(ratio <= kPerMibTarget));
  }
}

// Pins this thread, and so every thread and child started after it, to the
// first `cores` processors it may run on.
void PinToCores(unsigned cores) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
    throw std::runtime_error("sched_getaffinity failed");
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  unsigned taken = 0;
  std::string list;
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &chosen);
    list += (taken++ == 0 ? "" : ",") + std::to_string(cpu);
  }
  if (taken < cores) throw std::runtime_error("fewer processors than --cores asks for");
  if (sched_setaffinity(0, sizeof(chosen), &chosen) != 0)
    throw std::runtime_error("sched_setaffinity failed");
  std::printf("pinned to processors %s\n", list.c_str());
}

std::vector<uint64_t> ParseSizes(const std::string& text) {
  std::vector<uint64_t> sizes;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::stoull(item));
  if (sizes.empty()) throw std::invalid_argument("no size");
  return sizes;
}

int Main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mib") {
      settings.mibs = ParseSizes(argv[i + 1]);
    } else if (option == "--runs") {
      settings.runs = std::max(1, std::stoi(argv[i + 1]));
    } else if (option == "--shape") {
      settings.shapes = argv[i + 1];
    } else if (option == "--cores") {
      settings.cores = static_cast<unsigned>(std::max(1, std::stoi(argv[i + 1])));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--mib N[,N...]] [--runs N] [--cores N] "
                   "[--shape journal-like|incompressible|both]\n",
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

  int status = 0;
  std::printf("load average at start: %s; %u cores\n", LoadAverage().c_str(),
              std::thread::hardware_concurrency());
  try {
    if (settings.cores > 0) PinToCores(settings.cores);
    // Unpinned, a pool as large as the window program's.
    const unsigned threads =
        settings.cores > 0 ? settings.cores : std::max(1u, std::thread::hardware_concurrency());
    const std::vector<Peer> peers = InstalledPeers();
    TimedEventsUi ui(threads);
    platform::InstallUi(&ui);
    for (const auto content : {bench::DataFolderShape::Content::kJournalLike,
                               bench::DataFolderShape::Content::kIncompressible}) {
      if (settings.shapes != "both" && settings.shapes != bench::ContentName(content)) continue;
      std::vector<ShapeResult> sizes;
      for (const uint64_t mib : settings.mibs) {
        bench::DataFolderShape shape;
        shape.content = content;
        shape.total_bytes = mib << 20;
        sizes.push_back(BenchShape(work, shape, settings, threads, peers, ui));
      }
      if (sizes.size() > 1) ComparePerMib(sizes, bench::ContentName(content), settings.runs, ui);
      for (const ShapeResult& size : sizes) fs::remove_all(size.folder);
    }
    platform::InstallUi(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "packing_bench: %s\n", error.what());
    platform::InstallUi(nullptr);
    status = 1;
  }
  std::printf("\nload average at end: %s\n", LoadAverage().c_str());
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}
