// unit-window/src/unit_page.h
#pragma once
#include <QString>
#include <QWidget>
class TPathvaneSivrek;
namespace unit_window {
class OperationRunner;
// One tab of the window. The window owns the device object and the runner.
class UnitPage : public QWidget {
  Q_OBJECT
 public:
  UnitPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent = nullptr);
  virtual QString Title() const = 0;  // the tab's text, "Körjournal" ...
  virtual bool Applies() const = 0;   // the connected (or opened) unit has what the page needs
  virtual void UnitChanged() = 0;  // a unit was connected or opened, or went away: refresh or clear
  virtual void SetBusy(bool busy) = 0;  // an operation runs: disable the page's actions
  virtual bool WithoutUnit() const { return false; }  // the page also serves with no unit
 protected:
  TPathvaneSivrek& unit_;
  OperationRunner& runner_;
};
}  // namespace unit_window
