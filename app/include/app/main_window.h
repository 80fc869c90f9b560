// The program's one window: the Tripbook data folder, its four buttons and
// the label that shows the folder's path.
#pragma once

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/upload_job.h"
#include "device/pathvane_sivrek.h"
#include "platform/qt_button.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"

class QCloseEvent;

namespace app {

// The journal program's data folder, relative to the user's home directory.
inline constexpr char kDataFolderInHome[] =
    "Library/Containers/com.kvarnlund.Tripbook/Data/Kvarnlund AB/Tripbook/";

// Home joined to the data folder with exactly one "/" between them.
std::string DataFolderPath(const std::string& home);

class TForm1 : public QWidget {
 public:
  static constexpr int kClientWidth = 554;
  static constexpr int kClientHeight = 190;

  // Builds the controls and the network components, then runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);
  // Waits for an upload worker that is still running.
  ~TForm1() override;

  void FormCreate(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void FormCloseQuery(QObject* Sender, bool& CanClose);

  // Controls, owned by the window through Qt's parent chain.
  platform::QtButton* Button1 = nullptr;
  QLabel* Label1 = nullptr;
  platform::QtButton* Button2 = nullptr;
  platform::QtButton* Button3 = nullptr;
  // The network components, handed to the device object at start. The
  // window owns the HTTP client; the REST connection belongs to `ab` once
  // wired (the device object releases its Rest).
  std::unique_ptr<service::TNetHTTPClient> NetHTTPClient1;
  service::TDSRestConnection* DSRestConnection1 = nullptr;
  platform::QtButton* Button4 = nullptr;
  bool Uploading = false;
  // The device object, created at start; it lives as long as the window,
  // which lives until the program ends.
  std::unique_ptr<TPathvaneSivrek> ab;
  std::string HomePath;
  // Names of the "*.lock" entries found at start; empty optional when the
  // data folder is missing.
  std::optional<std::vector<std::string>> LockFiles;

  // The pause before an upload retry (kRetryPauseMs). Tests may set a
  // shorter one before pressing Button3.
  std::function<void(int64_t milliseconds)> RetryPause = platform::SleepMs;
  std::shared_ptr<UploadWorkerCount> UploadWorkers() const { return upload_workers_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Device object, certificate guard and credentials: the first step of
  // FormCreate.
  void WireNetwork();

  // DSRestConnection1 until it is handed to `ab`.
  std::unique_ptr<service::TDSRestConnection> rest_until_wired_;
  std::shared_ptr<UploadWorkerCount> upload_workers_ = std::make_shared<UploadWorkerCount>();
};

}  // namespace app
