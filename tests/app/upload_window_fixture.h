// The real main window on Qt's offscreen platform, sending its data folder to
// the loopback support service. Captions are recorded after every closure
// posted to the main thread; the modal message box is recorded instead of
// shown, since nobody can close it here.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "loopback_service.h"
#include "packing/archive_names.h"
#include "platform/clock.h"
#include "platform/qt_ui.h"
#include "qt_test_application.h"
#include "scratch_home.h"

namespace upload_window {

namespace sup = upload_tests::sup;

class CaptionWatchingUi : public platform::QtUi {
 public:
  void PostToMain(std::function<void()> closure) override {
    platform::QtUi::PostToMain([this, closure = std::move(closure)] {
      closure();
      Record();
    });
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // Notes the watched button's caption if it changed.
  void Record() {
    if (!button) return;
    const std::string caption = button->Caption();
    if (captions.empty() || captions.back() != caption) captions.push_back(caption);
  }

  platform::QtButton* button = nullptr;
  std::vector<std::string> captions;
  std::vector<std::string> messages;
};

// One entry of a zip archive.
struct ZipEntry {
  std::string name;
  std::string content;
  bool operator==(const ZipEntry&) const = default;
};

inline std::vector<ZipEntry> ReadZip(const std::vector<uint8_t>& bytes) {
  std::vector<ZipEntry> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
    zip_error_fini(&error);
    return entries;
  }
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    ZipEntry entry{stat.name, std::string(static_cast<std::size_t>(stat.size), '\0')};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file) {
      zip_fread(file, entry.content.data(), stat.size);
      zip_fclose(file);
    }
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << entry.name;
    entries.push_back(std::move(entry));
  }
  zip_close(archive);
  zip_error_fini(&error);
  return entries;
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

class UploadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::InstallUi(&ui_);
    home_.CreateDataFolder();
  }
  void TearDown() override {
    if (form_) {
      form_->UploadWorkers()->WaitNone();
      form_.reset();
    }
    service_.reset();
    platform::InstallUi(nullptr);
    platform::SetClock(nullptr);
  }

  // The data files, in the order the archive holds them, and others that
  // stay out. Directory order of one folder is the listing's; one file per
  // folder keeps the expected order independent of it.
  std::vector<ZipEntry> FillDataFolder() {
    const std::string folder = home_.DataFolder();
    WriteFile(folder + "trips.bin", std::string(300000, 'T') + "end of trips");
    WriteFile(folder + "category.dat", "Arbete;Privat\n");
    std::filesystem::create_directory(folder + "backup");
    WriteFile(folder + "backup/old.bin", std::string(5000, '\x01') + "old");
    WriteFile(folder + "Tripbook.lock", "");
    WriteFile(folder + "notes.txt", "not packed");
    WriteFile(folder + "CAPS.BIN", "not packed");
    return {{"trips.bin", std::string(300000, 'T') + "end of trips"},
            {"category.dat", "Arbete;Privat\n"},
            {"backup/old.bin", std::string(5000, '\x01') + "old"}};
  }

  void StartService(const sup::ServerIdentity& identity, const sup::FailurePlan& plan = {}) {
    service_ = upload_tests::StartService(identity);
    service_->SetPlan(plan);
  }

  // The window, aimed at the service, with recorded (and shortened) pauses.
  void OpenWindow(int64_t pause_ms = 20) {
    form_ = std::make_unique<app::TForm1>();
    upload_tests::AimAt(*form_->DSRestConnection1, *service_);
    form_->DSRestConnection1->SetTimeouts(5000, 2000);
    form_->RetryPause = [this, pause_ms](int64_t requested) {
      pauses_.push_back(requested);
      platform::SleepMs(pause_ms);
    };
    ui_.button = form_->Button3;
  }

  // Presses Button3 and waits until the result is shown and the worker ended.
  void SendAndWait() {
    expected_names_ = app::DrawArchiveNames();  // same clock, same names
    form_->Button3->click();
    size_caption_ = form_->Button3->Caption();
    ASSERT_TRUE(tests::ProcessEventsUntil(
        [this] { return !form_->Uploading && form_->Button3->isEnabled(); }, 120));
    form_->UploadWorkers()->WaitNone();
  }

  // The archive names of the attempts, from the chunks at offset 0.
  std::vector<std::string> AttemptNames() const {
    std::vector<std::string> names;
    for (const sup::CallRecord& call : service_->Calls()) {
      if (call.server_method == "\"UploadChunk\"" && call.arguments.size() == 3 &&
          call.arguments[1] == "0") {
        names.push_back(call.arguments[0]);
      }
    }
    return names;
  }

  long Count(const std::string& caption) const {
    return std::count(ui_.captions.begin(), ui_.captions.end(), caption);
  }

  platform::FixedClock clock_{platform::SystemClock().Now()};
  CaptionWatchingUi ui_;
  tests::ScratchHome home_;
  std::unique_ptr<sup::SupportService> service_;
  std::unique_ptr<app::TForm1> form_;
  std::vector<int64_t> pauses_;
  std::vector<std::string> expected_names_;
  std::string size_caption_;  // the caption when the worker has just started
};

}  // namespace upload_window
