/*
 * Sends a packed archive from a detached worker thread and reports back to the window.
 * StartUploadJob runs on the main thread, checks the size and starts the worker, which tries one
 * name after another until an upload succeeds. Captions and the final result go through
 * PostToMain, since widgets may be touched only there. A shared worker count lets the window's
 * destructor wait for the thread.
 */
#include "app/upload_job.h"

#include <QPointer>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "app/main_window.h"
#include "device/pathvane_sivrek.h"
#include "packing/archive_names.h"
#include "platform/ui_services.h"
#include "service/cert_guard.h"

namespace app {
namespace {

// Sets Button3's caption on the main thread, if the window still exists.
void PostCaption(const QPointer<TForm1>& window, std::string caption) {
  // The pointer is tested inside the posted call, on the thread that also destroys the window, so
  // the window cannot vanish between test and use.
  platform::Ui().PostToMain([window, caption = std::move(caption)] {
    if (TForm1* form = window.data(); form && form->Button3) form->Button3->SetCaption(caption);
  });
}

// Main thread: the result line, the button enabled again, Uploading cleared.
void Complete(TForm1& window, bool succeeded, const std::string& current_name) {
  if (succeeded) {
    window.Button3->SetCaption(kDoneCaptionStart + current_name);
  } else if (!CertGuard().LastError().empty()) {
    window.Button3->SetCaption(kCertificateRefusedCaption);
  } else {
    window.Button3->SetCaption(kNotAcceptedCaption);
  }
  window.Button3->setEnabled(true);
  window.Uploading = false;
}

// The worker: the attempts, the pauses between them, the completion.
void RunUploadJob(UploadJob& job) {
  const QPointer<TForm1> window(job.window);
  TPathvaneSivrek& device = *job.window->ab;
  const auto pause = job.window->RetryPause;
  const TPathvaneSivrek::TUploadProgress progress = [window](int64_t sent, int64_t total) {
    if (total > 0) PostCaption(window, PercentCaption(sent, total));
  };

  job.succeeded = false;
  // Each attempt uses a name of its own, so the shorter limit counts: 3 attempts with 2 names make
  // 2. With no names the loop is skipped and the job ends as failed.
  const auto attempts =
      std::min<std::size_t>(static_cast<std::size_t>(job.attempt_count), job.names.size());
  for (std::size_t i = 1; i <= attempts; ++i) {
    job.current_name = job.names[i - 1];
    if (i >= 2) {
      // A refused certificate will be refused again: no retry.
      if (!CertGuard().LastError().empty()) break;
      PostCaption(window, kRetryCaption);
      pause(kRetryPauseMs);
    }
    try {
      job.succeeded = device.UploadLarge(job.current_name, job.stream.get(), progress);
    } catch (const std::exception&) {
      job.succeeded = false;
    }
    if (job.succeeded) break;
  }
  // The archive's memory is released before the completion is posted, thus before the button can
  // start another packing.
  job.stream.reset();

  platform::Ui().PostToMain([window, succeeded = job.succeeded, current_name = job.current_name] {
    if (TForm1* form = window.data()) Complete(*form, succeeded, current_name);
  });
}

}  // namespace

std::string PercentCaption(int64_t sent, int64_t total) {
  if (total <= 0) return {};
  // Multiplying first keeps the fraction until the division, which rounds down: 1536 of 4096 gives
  // 153600 / 4096 = 37.
  return kTransferringPercentCaptionStart + std::to_string(sent * 100 / total) +
         kTransferringPercentCaptionEnd;
}

std::string SizeCaption(uint64_t size) {
  return kTransferringSizeCaptionStart + std::to_string(size / 1024) + kTransferringSizeCaptionEnd;
}

void UploadWorkerCount::Started() {
  std::lock_guard lock(mutex_);
  ++running_;
}

void UploadWorkerCount::Finished() {
  std::lock_guard lock(mutex_);
  --running_;
  none_running_.notify_all();
}

void UploadWorkerCount::WaitNone() {
  std::unique_lock lock(mutex_);
  none_running_.wait(lock, [this] { return running_ == 0; });
}

void StartUploadJob(TForm1& window, std::unique_ptr<platform::MemoryStream> archive,
                    std::vector<std::string> names) {
  if (archive->Size() > kLargestArchiveSize) {
    archive.reset();
    window.Button3->SetCaption(kArchiveTooLargeCaption);
    window.Button3->setEnabled(true);
    window.Uploading = false;
    return;
  }
  window.Button3->SetCaption(SizeCaption(archive->Size()));

  auto job = std::make_unique<UploadJob>();
  job->window = &window;
  job->stream = std::move(archive);
  job->names = std::move(names);
  job->attempt_count = UploadAttempts;

  // The worker holds its own reference to the count, because the window may be gone as soon as
  // Finished lets WaitNone return. Started is called before the thread exists, so WaitNone cannot
  // miss a worker that is just starting.
  std::shared_ptr<UploadWorkerCount> workers = window.UploadWorkers();
  workers->Started();
  try {
    std::thread([job = std::move(job), workers]() mutable {
      RunUploadJob(*job);
      // The job is destroyed before Finished, so nothing of it is left when the window's
      // destructor goes on.
      job.reset();
      workers->Finished();
    }).detach();
  } catch (const std::system_error&) {
    // No thread: nothing was sent.
    workers->Finished();
    // Finished has undone the Started above; otherwise WaitNone would block for good. This is
    // still the main thread, so Complete is called directly.
    Complete(window, false, {});
  }
}

}  // namespace app
