// The program's one window: the Tripbook data folder, its four buttons and
// the label that shows the folder's path.
#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt_button.h"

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

  // Builds the controls and runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);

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
  // NetHTTPClient1 and DSRestConnection1, the network components wired at
  // start, belong here.
  platform::QtButton* Button4 = nullptr;
  bool Uploading = false;
  // ab, the device object created at start, belongs here.
  std::string HomePath;
  // Names of the "*.lock" entries found at start; empty optional when the
  // data folder is missing.
  std::optional<std::vector<std::string>> LockFiles;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace app
