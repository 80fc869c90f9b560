// "Öppna avbild…": which unit the images come from (its identification record, as
// tripbook-unit's --sivrek-type/--pathvane-id/--memory take it) and the image files.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <optional>
#include <string>

namespace unit_window {

struct ImageRequest {
  std::string sivrek_type;  // 12 hex digits, or empty
  std::string pathvane_id;  // 36 hex digits, or empty
  std::string memory;       // older Pathvane: 24FC256 or 24FC512, or empty
  std::string flash_file;
  std::string eeprom_file;
};

class ImageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ImageDialog(QWidget* parent = nullptr);
  ImageRequest Request() const;

  // Shows the dialog; nothing when the user closes it without opening.
  static std::optional<ImageRequest> Ask(QWidget* parent);

 private:
  void KindChanged();
  void Choose(QLineEdit* field, const QString& caption);

  QComboBox* kind_ = nullptr;
  QLineEdit* identity_ = nullptr;
  QComboBox* memory_ = nullptr;
  QLineEdit* flash_ = nullptr;
  QLineEdit* eeprom_ = nullptr;
};

}  // namespace unit_window
