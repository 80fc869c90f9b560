#include "unit_pages.h"

#include "backups_page.h"
#include "databases_page.h"
#include "firmware_page.h"
#include "journal_page.h"
#include "memory_page.h"
#include "overview_page.h"
#include "positions_page.h"
#include "unit_info_page.h"

namespace unit_window {

std::vector<UnitPage*> MakeUnitPages(TPathvaneSivrek& unit, OperationRunner& runner,
                                     QWidget* parent) {
  return {new OverviewPage(unit, runner, parent),  new JournalPage(unit, runner, parent),
          new DatabasesPage(unit, runner, parent), new FirmwarePage(unit, runner, parent),
          new PositionsPage(unit, runner, parent), new MemoryPage(unit, runner, parent),
          new UnitInfoPage(unit, runner, parent),  new BackupsPage(unit, runner, parent)};
}

}  // namespace unit_window
