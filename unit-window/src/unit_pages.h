// The window's tabs, in their order.
#pragma once

#include <QWidget>
#include <vector>

#include "unit_page.h"

namespace unit_window {

std::vector<UnitPage*> MakeUnitPages(TPathvaneSivrek& unit, OperationRunner& runner,
                                     QWidget* parent);

}  // namespace unit_window
