// Sends an archive (256 MiB by default) to the loopback support service with
// the device object's UploadLarge, and the same bytes in the same 4 MiB
// requests with curl's command-line tool, in the same run, alternating which
// goes first.
//   upload_bench [--mib N] [--runs N] [--pack-mib N]
// Prints the best time of each, the median of the per-round throughput
// ratios ours / curl, and the peak memory the upload added on top of the
// archive. First it does what the send button does with a generated data
// folder of --pack-mib MiB (256 by default, 0 to skip): packs it and
// uploads the archive, and prints the peak memory of the whole send above
// the idle program against the archive's size.
#include <malloc.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "device/pathvane_sivrek.h"
#include "journal_like_data.h"
#include "packing/data_folder_packing.h"
#include "platform/headless_ui.h"
#include "process_memory.h"
#include "service/cert_guard.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace {

namespace fs = std::filesystem;
namespace sup = tools::support_service;

// Compares the device object's chunked upload with curl's over the same bytes, both against a
// service in a forked child. The child is started first; then a generated folder is packed and
// sent once, and after that the rounds send one in-memory archive by both ways in turn. The memory
// figures come from this process's own resident size and peak, so each baseline has to be read,
// and the peak reset, just before the work it measures. Helpers report failure by throwing to
// main, which then stops the child and removes the working directory on either path.
constexpr int64_t kChunk = 4194304;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills the buffer from a xorshift generator, whose output is as hard to compress as an archive's
// and the same on each run. The starting state must not be zero, as zero would only yield zeros.
// Whole 8-byte words are written: a size of 20 fills bytes 0 to 15 and leaves 16 to 19 at zero.
// The sizes from main are whole MiB, so they have no such tail.
std::vector<uint8_t> ArchiveLikeBytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + i, &state, 8);
  }
  return bytes;
}

std::string Reveal(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

// The service in a child process of its own, so that what it keeps does not
// count in this process's memory.
pid_t StartServiceProcess(const sup::ServerIdentity& identity, int& port) {
  // Carries the port number from the child, which learns it only once its service has started, to
  // the parent, which waits in read until then.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  // Only the calling thread exists in the child after a fork, so main calls this before it creates
  // the UI with its pool.
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    sup::ServiceConfig config;
    config.chain_file = identity.chain_file;
    config.key_file = identity.key_file;
    config.user_name = Reveal(sidApiUser);
    config.password = Reveal(sidApiPassword);
    sup::SupportService service(config);
    service.Start();
    const int bound = service.Port();
    // _exit leaves without running the exit handlers or flushing the stdio buffers the child has
    // copied from its parent.
    if (write(pipe_fds[1], &bound, sizeof bound) != sizeof bound) _exit(1);
    close(pipe_fds[1]);
    // The child stays here, serving, until main kills it; it must not return into the parent's
    // code.
    for (;;) pause();
  }
  // While the parent held this end open, read could not see the end of the pipe, and a child that
  // died before writing would leave the parent waiting for good.
  close(pipe_fds[1]);
  // A short or failed read becomes port 0, which main takes as a service that did not start.
  if (read(pipe_fds[0], &port, sizeof port) != sizeof port) port = 0;
  close(pipe_fds[0]);
  return pid;
}

double UploadOurs(TPathvaneSivrek& device, platform::MemoryStream& archive, const std::string& name,
                  int64_t& peak_added) {
  // The archive is already in memory here, so the difference taken below leaves it out: 300 MiB
  // resident before and a peak of 309 MiB give 9 MiB added.
  const int64_t before = bench_support::StatusBytes("VmRSS:");
  bench_support::ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = device.UploadLarge(name, &archive, nullptr);
  const double seconds = SecondsSince(start);
  peak_added = bench_support::StatusBytes("VmHWM:") - before;
  if (!ok) throw std::runtime_error("the service refused our upload");
  return seconds;
}

// The same chunks as files, and one curl configuration that posts them in
// order over one connection.
std::string WriteCurlJob(const fs::path& dir, const std::vector<uint8_t>& bytes, int port,
                         const std::string& root_file, const std::string& name) {
  const int64_t total = static_cast<int64_t>(bytes.size());
  std::ofstream config(dir / "curl.conf");
  // Done while the file is still empty, so that the user name and password written below are
  // readable by the owner only from the start.
  fs::permissions(dir / "curl.conf", fs::perms::owner_read | fs::perms::owner_write);
  int64_t offset = 0;
  int index = 0;
  // The body runs at least once, so an empty archive still yields one empty chunk, marked as the
  // last.
  do {
    // An archive of 10 MiB gives chunks of 4, 4 and 2 MiB at offsets 0, 4194304 and 8388608, and
    // only the third is marked as last.
    const int64_t n = std::min(total - offset, kChunk);
    const fs::path chunk = dir / ("chunk" + std::to_string(index++));
    // The stream is a temporary, so the chunk file is flushed and closed at the end of this
    // statement.
    std::ofstream(chunk, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data() + offset), n);
    const bool last = offset + n >= total;
    // The index has already been raised, so it is 1 for the first chunk, which needs no separator.
    // After "next" curl starts with fresh options, which is why credentials, headers and
    // certificate are repeated for each chunk.
    if (index > 1) config << "next\n";
    // %22 is an encoded double quote around the method name. The empty Expect header keeps curl
    // from asking for a go-ahead before it sends a body, and "fail" turns an HTTP error status
    // into a failed transfer.
    config << "url = \"https://" << build_settings::kServiceDomain << ":" << port
           << "/api/server.dll/datasnap/rest/TServerMethods1/%22UploadChunk%22/" << name << "/"
           << offset << "/" << (last ? "true" : "false") << "\"\n"
           << "data-binary = \"@" << chunk.string() << "\"\n"
           << "header = \"Content-Type: application/octet-stream\"\n"
           << "header = \"Accept: application/json\"\n"
           << "header = \"Expect:\"\n"
           << "cacert = \"" << root_file << "\"\n"
           << "user = \"" << Reveal(sidApiUser) << ":" << Reveal(sidApiPassword) << "\"\n"
           << "silent\nfail\noutput = \"/dev/null\"\n";
    offset += n;
  } while (offset < total);
  return (dir / "curl.conf").string();
}

// Works on its own copy, so the caller's order stays. An even count gives the mean of the middle
// two: 0.9, 1.2, 1.0 and 1.1 give 1.05. There must be at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Packing and sending a generated data folder, press to result, as the send
// button does: the peak memory above the idle program, against the archive.
void MeasureWholeSend(TPathvaneSivrek& device, const fs::path& dir, int64_t mib) {
  const fs::path folder = dir / "Tripbook";
  bench::DataFolderShape shape;
  shape.total_bytes = static_cast<uint64_t>(mib) << 20;
  const uint64_t data_bytes = bench::WriteJournalLikeFolder(folder, shape);

  // What writing the folder freed goes back to the system first; packing
  // gives its own back when it ends.
  malloc_trim(0);
  // The baseline for all the memory figures below. It is read after the trim; memory still held
  // from writing the folder would raise it and make the send look cheaper.
  const int64_t idle = bench_support::StatusBytes("VmRSS:");
  bench_support::ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  app::PackingResult packed = app::PackDataFolder(folder.string() + "/", [](const auto&) {});
  if (packed.outcome != app::PackingOutcome::kPacked)
    throw std::runtime_error("packing failed: " + packed.error_message);
  const double packing_seconds = SecondsSince(start);
  // Noted now because the archive is released before the figures are worked out.
  const auto archive_bytes = static_cast<int64_t>(packed.archive->Size());
  // The peak is not reset between packing and upload, so this reading covers packing alone, and
  // the one after the upload is the higher of the two phases.
  const int64_t packing_peak = bench_support::StatusBytes("VmHWM:") - idle;
  // Current size, not peak: what is still resident once packing is over, the archive included.
  const int64_t after_packing = bench_support::StatusBytes("VmRSS:") - idle;
  const bool ok = device.UploadLarge("whole_send.zip", packed.archive.get(), nullptr);
  packed.archive.reset();
  // Counted from the same start as the packing time, so the printed sending time is the difference
  // of the two.
  const double seconds = SecondsSince(start);
  const int64_t peak = bench_support::StatusBytes("VmHWM:") - idle;
  // Removed before the result is looked at, so a refused upload does not leave the folder behind.
  fs::remove_all(folder);
  if (!ok) throw std::runtime_error("the service refused the packed archive");

  const double archive_mib = static_cast<double>(archive_bytes) / 1048576.0;
  // A peak of 270 MiB above idle with an archive of 256 MiB gives 14, within the target. A missed
  // target is printed but does not fail the run.
  const double over = static_cast<double>(peak - archive_bytes) / 1048576.0;
  std::printf("whole send of a %.1f MiB journal-like folder: packed in %.3f s, sent in %.3f s\n",
              static_cast<double>(data_bytes) / 1048576.0, packing_seconds,
              seconds - packing_seconds);
  std::printf(
      "peak memory of packing + upload above the idle program: %.1f MiB, archive %.1f MiB, "
      "%.1f MiB beyond the archive (target <= 16) %s\n",
      static_cast<double>(peak) / 1048576.0, archive_mib, over, over <= 16.0 ? "met" : "MISSED");
  std::printf("of which packing: peak %.1f MiB beyond the archive, %.1f MiB held after it\n",
              static_cast<double>(packing_peak - archive_bytes) / 1048576.0,
              static_cast<double>(after_packing - archive_bytes) / 1048576.0);
}

// The time includes starting the shell and curl and reading the chunk files. The path stands in
// single quotes in the command, so it must not contain one itself.
double UploadCurl(const std::string& config_file) {
  const auto start = std::chrono::steady_clock::now();
  const std::string command = "curl --config '" + config_file + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
  return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  int64_t mib = 256;
  int runs = 3;
  int64_t pack_mib = 256;
  // Options are read as name and value pairs; a last word without a value and unknown names are
  // passed over.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--mib") mib = std::atoll(argv[i + 1]);
    // At least one round, so that the median has a value and the best times are real ones.
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--pack-mib") pack_mib = std::atoll(argv[i + 1]);
  }

  char pattern[] = "/tmp/tbf-upload-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const sup::TestPki pki = sup::MakeTestPki(
      (dir / "pki").string(), sup::PkiNames{std::string(build_settings::kServiceDomain),
                                            std::string(build_settings::kPinnedIssuer1),
                                            std::string(build_settings::kPinnedIssuer2)});
  int port = 0;
  // Started before the pool, the device and the archive exist, so the child does not begin as a
  // copy of a process that holds them.
  const pid_t service_pid = StartServiceProcess(pki.good, port);
  if (service_pid <= 0 || port <= 0) {
    std::fprintf(stderr, "the support service did not start\n");
    return 1;
  }

  // Exceptions from the block below end in the catch, which sets this to 1, so the child is
  // stopped and the directory removed after a failure too.
  int status = 0;
  try {
    // A pool as large as the window program's, for packing.
    platform::HeadlessUi ui(std::max(1u, std::thread::hardware_concurrency()));
    platform::InstallUi(&ui);
    TPathvaneSivrek device;
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(port));
    rest->SetExtraTrustFile(pki.root_file);
    rest->SetOnValidateCertificate(CertGuard().Handler());
    // Named variables rather than temporaries, so that these copies can be passed to WipeString
    // after use.
    std::string user = Reveal(sidApiUser);
    std::string password = Reveal(sidApiPassword);
    rest->SetUserName(user);
    rest->SetPassword(password);
    service::WipeString(user);
    service::WipeString(password);
    device.Rest = std::move(rest);

    // Runs before the comparison's archive is made, so the idle program it measures from does not
    // hold that archive.
    if (pack_mib > 0) MeasureWholeSend(device, dir, pack_mib);

    const auto size = static_cast<std::size_t>(mib) * 1048576;
    // Read before the archive exists, unlike the baseline in UploadOurs, so that the last figure
    // printed includes the archive itself.
    const int64_t rss_before_archive = bench_support::StatusBytes("VmRSS:");
    platform::MemoryStream archive(ArchiveLikeBytes(size));
    // The chunk files are written once, outside the timed part, and posted again in each round.
    const std::string curl_config =
        WriteCurlJob(dir, archive.Bytes(), port, pki.root_file, "curl_reference.zip");

    // Larger than any real time, so the first round replaces it.
    double ours = 1e30;
    double curl = 1e30;
    int64_t peak_added = 0;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
      // Alternate who goes first, so neither always finds a busier machine.
      int64_t added = 0;
      double ours_seconds = 0;
      double curl_seconds = 0;
      const std::string name = "ours_" + std::to_string(run) + ".zip";
      if (run % 2 == 0) {
        ours_seconds = UploadOurs(device, archive, name, added);
        curl_seconds = UploadCurl(curl_config);
      } else {
        curl_seconds = UploadCurl(curl_config);
        ours_seconds = UploadOurs(device, archive, name, added);
      }
      // Both sides send the same bytes, so the throughput ratio is the times' ratio turned over:
      // ours 2.0 s and curl 1.8 s give 0.900, nine tenths of curl's speed.
      std::printf("round %d: ours %.3f s, curl %.3f s, throughput ratio %.3f\n", run + 1,
                  ours_seconds, curl_seconds, curl_seconds / ours_seconds);
      ours = std::min(ours, ours_seconds);
      curl = std::min(curl, curl_seconds);
      ratios.push_back(curl_seconds / ours_seconds);
      peak_added = std::max(peak_added, added);
    }
    const double mib_total = static_cast<double>(size) / 1048576.0;
    // The peak was last reset at the start of the latest UploadOurs, so this covers the time since
    // then, with the archive resident throughout.
    const int64_t peak_over_archive = bench_support::StatusBytes("VmHWM:") - rss_before_archive;
    // The request count is rounded up: 256 MiB gives 64 requests, 10 MiB gives 3.
    std::printf("archive: %lld MiB in %lld requests of at most 4 MiB, best of %d runs\n",
                static_cast<long long>(mib), static_cast<long long>((size + kChunk - 1) / kChunk),
                runs);
    std::printf("ours (UploadLarge): %.3f s, %.1f MiB/s\n", ours, mib_total / ours);
    std::printf("curl command line:  %.3f s, %.1f MiB/s\n", curl, mib_total / curl);
    std::printf("throughput ratio ours/curl, median of %d rounds: %.3f (target >= 0.8)\n", runs,
                Median(ratios));
    std::printf("memory added during an upload, beyond the archive: %.1f MiB (target <= 16)\n",
                static_cast<double>(peak_added) / 1048576.0);
    std::printf("peak of archive + upload: %.1f MiB (target <= %.1f)\n",
                static_cast<double>(peak_over_archive) / 1048576.0, mib_total + 16.0);
    platform::InstallUi(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "upload_bench: %s\n", error.what());
    status = 1;
  }
  // The child waits in an endless loop and has no other way to end. waitpid then collects it, so
  // it is gone before the directory with its certificate files is removed.
  kill(service_pid, SIGKILL);
  waitpid(service_pid, nullptr, 0);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}
