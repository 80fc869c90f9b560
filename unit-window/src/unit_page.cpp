#include "unit_page.h"

namespace unit_window {

UnitPage::UnitPage(TPathvaneSivrek& unit, OperationRunner& runner, QWidget* parent)
    : QWidget(parent), unit_(unit), runner_(runner) {}

}  // namespace unit_window
