#include "page_controls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace unit_window {
namespace {

// The dynamic property that marks a value label, holding its caption.
constexpr char kCaptionProperty[] = "unitWindowCaption";

// A value label as assistive technology sees it: its name is computed when asked, from the
// text shown then; QLabel itself announces each change of its text (a name change) while its
// accessible name is left unset.
class ValueLabelAccessible : public QAccessibleWidget {
 public:
  explicit ValueLabelAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
    const auto* label = static_cast<const QLabel*>(object());
    const QString caption = ValueCaption(label);
    const QString value = label->text();
    return value.isEmpty() ? caption : caption + QStringLiteral(": ") + value;
  }
};

QAccessibleInterface* ValueLabelFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QLabel") || object == nullptr ||
      !object->property(kCaptionProperty).isValid()) {
    return nullptr;
  }
  return new ValueLabelAccessible(static_cast<QLabel*>(object));
}

void InstallValueLabelFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(&ValueLabelFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

QString WithoutMnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;  // "&&" is one "&"
    plain += text[i];
  }
  return plain;
}

void NameControl(QWidget* widget, const QString& name) {
  const QString plain = WithoutMnemonic(name);
  widget->setObjectName(plain);
  widget->setAccessibleName(plain);
}

QPushButton* MakeButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  NameControl(button, text);
  return button;
}

QLabel* MakeValueLabel(const QString& caption, QWidget* parent) {
  InstallValueLabelFactory();
  auto* value = new QLabel(parent);
  // The accessible name stays unset: it follows the text (ValueLabelAccessible).
  value->setObjectName(caption);
  value->setProperty(kCaptionProperty, caption);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return value;
}

QString ValueCaption(const QLabel* label) {
  return label->property(kCaptionProperty).toString();
}

QLabel* MakeCaption(const QString& caption, QWidget* value, QWidget* parent) {
  auto* label = new QLabel(caption + QStringLiteral(":"), parent);
  label->setAccessibleName(WithoutMnemonic(caption));
  label->setBuddy(value);
  return label;
}

QLabel* AddValueRow(QFormLayout* form, const QString& caption, QWidget* parent) {
  QLabel* value = MakeValueLabel(caption, parent);
  value->setWordWrap(true);
  form->addRow(MakeCaption(caption, value, parent), value);
  return value;
}

void UseKeyboardRules(QWidget* root) {
  // An auto-default button takes Enter when it has the focus, also outside a dialog.
  for (QPushButton* button : root->findChildren<QPushButton*>()) button->setAutoDefault(true);
  for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
    view->setTabKeyNavigation(false);
  }
}

}  // namespace unit_window
