#include "image_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "dialogs.h"
#include "page_controls.h"

namespace unit_window {
ImageDialog::ImageDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Öppna avbild"));
  auto* form = new QFormLayout(this);
  kind_ = new QComboBox(this);
  NameControl(kind_, QStringLiteral("Enhetsfamilj"));
  kind_->addItems({QStringLiteral("Sivrek"), QStringLiteral("Pathvane")});
  form->addRow(QStringLiteral("Enhetsfamilj:"), kind_);
  identity_ = new QLineEdit(this);
  NameControl(identity_, QStringLiteral("Identifiering"));
  form->addRow(QStringLiteral("Identifiering (hex):"), identity_);
  memory_ = new QComboBox(this);
  NameControl(memory_, QStringLiteral("Minnestyp"));
  memory_->addItems({QStringLiteral("enligt identifieringen"), QStringLiteral("24FC256"),
                     QStringLiteral("24FC512")});
  form->addRow(QStringLiteral("Minnestyp (äldre Pathvane):"), memory_);
  const auto file_row = [this, form](QLineEdit*& field, const QString& name) {
    auto* row = new QHBoxLayout;
    field = new QLineEdit(this);
    NameControl(field, name);
    auto* choose = new QPushButton(QStringLiteral("Välj…"), this);
    NameControl(choose, QStringLiteral("Välj ") + name);
    row->addWidget(field, 1);
    row->addWidget(choose);
    form->addRow(name + QLatin1Char(':'), row);
    QLineEdit* target = field;
    connect(choose, &QPushButton::clicked, this, [this, target, name] { Choose(target, name); });
  };
  file_row(flash_, QStringLiteral("Flashavbild"));
  file_row(eeprom_, QStringLiteral("EEPROM-avbild"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Open)->setText(QStringLiteral("Öppna"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Avbryt"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(kind_, &QComboBox::currentIndexChanged, this, &ImageDialog::KindChanged);
  KindChanged();
  resize(560, sizeHint().height());
}

void ImageDialog::KindChanged() {
  const bool sivrek = kind_->currentIndex() == 0;
  identity_->setPlaceholderText(sivrek ? QStringLiteral("12 hexsiffror (SIVREK_TYPE)")
                                       : QStringLiteral("36 hexsiffror (D18)"));
  memory_->setEnabled(!sivrek);
}

void ImageDialog::Choose(QLineEdit* field, const QString& caption) {
  const QString file = WindowDialogs().open_file(
      this, caption, QStringLiteral("Avbilder (*.bin *.img *.eep);;Alla filer (*)"));
  if (!file.isEmpty()) field->setText(file);
}

ImageRequest ImageDialog::Request() const {
  ImageRequest request;
  const std::string identity = identity_->text().trimmed().toStdString();
  if (kind_->currentIndex() == 0) {
    request.sivrek_type = identity;
  } else {
    request.pathvane_id = identity;
    if (memory_->currentIndex() > 0) request.memory = memory_->currentText().toStdString();
  }
  request.flash_file = flash_->text().trimmed().toStdString();
  request.eeprom_file = eeprom_->text().trimmed().toStdString();
  return request;
}

std::optional<ImageRequest> ImageDialog::Ask(QWidget* parent) {
  ImageDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Request();
}

}  // namespace unit_window
