// The panel at the top of the window: what identification found about the connected (or
// opened) unit, or why there is none.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <vector>

class TPathvaneSivrek;

namespace unit_window {

class UnitPanel : public QGroupBox {
  Q_OBJECT
 public:
  static constexpr const char* kNoUnitText = "Ingen enhet ansluten";

  explicit UnitPanel(QWidget* parent = nullptr);

  // A unit was identified (connected, or described from images when `offline`).
  void ShowUnit(const TPathvaneSivrek& unit, uint64_t serial, bool offline);
  // The unit's latest journal entry again, after an operation that may have changed it.
  void ShowLatestJournal(const TPathvaneSivrek& unit);
  // No unit; `problem` (the rights or busy line, a failure) replaces the plain text when given.
  void ShowNone(const QString& problem = {});
  QString StateText() const { return state_->text(); }

  QPushButton* DisconnectButton() const { return disconnect_; }
  QPushButton* OpenImageButton() const { return open_image_; }
  QPushButton* ConnectButton() const { return connect_; }

 private:
  QLabel* AddField(const QString& caption);

  QLabel* state_ = nullptr;
  std::vector<QLabel*> fields_;
  QLabel* name_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* memory_ = nullptr;
  QLabel* serial_ = nullptr;
  QLabel* options_ = nullptr;
  QLabel* latest_ = nullptr;
  bool shows_latest_ = false;  // a connected journal unit is shown
  QPushButton* disconnect_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* open_image_ = nullptr;
};

}  // namespace unit_window
