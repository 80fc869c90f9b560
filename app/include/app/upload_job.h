// Sending the packed data folder to the support service: a worker thread of
// its own tries up to three times, each under a new archive name, with a
// pause before each retry, and reports through Button3's caption.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/memory_stream.h"

namespace app {

class TForm1;

inline constexpr int64_t kRetryPauseMs = 2000;

inline constexpr char kTransferringSizeCaptionStart[] = "Överför datamappen (";
inline constexpr char kTransferringSizeCaptionEnd[] = " kB)...";
inline constexpr char kTransferringPercentCaptionStart[] = "Överför datamappen: ";
inline constexpr char kTransferringPercentCaptionEnd[] = " %";
inline constexpr char kRetryCaption[] = "Ingen kontakt med Kvarnlund, försöker igen...";
inline constexpr char kDoneCaptionStart[] = "KLART! Överfört: ";
inline constexpr char kCertificateRefusedCaption[] = "FEL: Serverns certifikat godtogs inte";
inline constexpr char kNotAcceptedCaption[] = "FEL: Servern tog inte emot filen";
// Chunk offsets are 32-bit: an archive of 2 GiB or more is not sent at all.
inline constexpr char kArchiveTooLargeCaption[] =
    "FEL: Datamappen är för stor för att skickas (2 GB eller mer)";
inline constexpr uint64_t kLargestArchiveSize = 2147483647;

// Shared by the main thread and the worker.
struct UploadJob {
  TForm1* window = nullptr;
  std::unique_ptr<platform::MemoryStream> stream;  // the archive; the job's
  std::vector<std::string> names;                  // one per attempt
  int32_t attempt_count = 0;
  std::string current_name;  // name of the attempt that ran last
  bool succeeded = false;
};

// Running workers, so that the window can wait for them before it goes away.
class UploadWorkerCount {
 public:
  void Started();
  void Finished();
  void WaitNone();

 private:
  std::mutex mutex_;
  std::condition_variable none_running_;
  int running_ = 0;
};

// Main thread, right after packing, with Button3 disabled and Uploading set:
// shows the archive size and starts the worker, which releases itself when
// done. The completion caption, Button3's enabled state and Uploading are set
// on the main thread at the end. An archive too large for the chunk offsets
// is refused at once with kArchiveTooLargeCaption.
void StartUploadJob(TForm1& window, std::unique_ptr<platform::MemoryStream> archive,
                    std::vector<std::string> names);

// "Överför datamappen: P %" for P = sent × 100 / total, or "" for a total of 0.
std::string PercentCaption(int64_t sent, int64_t total);
// "Överför datamappen (K kB)..." for K = size / 1024.
std::string SizeCaption(uint64_t size);

}  // namespace app
