#include "unit_pages.h"

#include "journal_page.h"

namespace unit_window {

std::vector<UnitPage*> MakeUnitPages(TPathvaneSivrek& unit, OperationRunner& runner,
                                     QWidget* parent) {
  return {new JournalPage(unit, runner, parent)};
}

}  // namespace unit_window
