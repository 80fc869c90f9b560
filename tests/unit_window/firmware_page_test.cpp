// Programvara against emulated units and the loopback web server and REST service: the
// service's judgement, the list offered, and the installation behind its confirmation, during
// which the unit restarts and is connected again.
#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "database_image.h"
#include "firmware_images.h"
#include "pages_fixture.h"

namespace unit_window_test {
namespace {

using namespace std::chrono_literals;
using firmware_test::SivrekFirmware;

const QString kPage = QStringLiteral("Programvara");

class FirmwarePageTest : public PagesTest {
 protected:
  // The service's answer to ListSivrekFirmware, and what it accepts (empty: everything).
  void Offer(const std::vector<std::string>& names, const std::vector<std::string>& accepted = {}) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) list.push_back(name);
    web_->SetFirmwareAnswers(list.dump(), accepted);
  }
  // Answers the confirmation with the button of that text, and remembers what it said.
  void AnswerConfirmation(const QString& button) {
    WhenModal([this, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      confirmation_ = (box->text() + QStringLiteral("\n") + box->informativeText()).toStdString();
      QAbstractButton* answer = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == button) answer = b;
      }
      ASSERT_NE(answer, nullptr) << button.toStdString();
      answer->click();
    });
  }
  std::string confirmation_;
};

TEST_F(FirmwarePageTest, ServiceJudgesTheSivrekFirmware) {
  OpenWithServers(firmware_test::SivrekUnit(1));
  ASSERT_TRUE(ShowPage(kPage));
  Offer({});
  ClickAndWait(kPage, QStringLiteral("Kontrollera programvaran"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Programvarukontroll")),
            "Enhetens programvara är godkänd.");
  Offer({}, {"NONE 0.0"});
  ClickAndWait(kPage, QStringLiteral("Kontrollera programvaran"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Programvarukontroll")),
            "Enhetens programvara är inte godkänd: installera en ny nedan.");
}

TEST_F(FirmwarePageTest, InstallAfterTheConfirmationRestartsTheUnitAndRestoresItsFlash) {
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  std::copy(original.begin(), original.end(), d.flash.begin());
  OpenWithServers(d);
  ASSERT_TRUE(ShowPage(kPage));
  Offer({"fw.bin"});
  Serve("sivrek/fw.bin", SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
  ClickAndWait(kPage, QStringLiteral("Hämta programvarulistan"));
  const QListWidget* list = On<QListWidget>(kPage, QStringLiteral("Programvaror"));
  ASSERT_EQ(Items(list), std::vector<std::string>{"Sivrek 2.1  (fw.bin)"});

  // Declined: nothing reaches the unit.
  const std::size_t heard = unit_->Heard().size();
  AnswerConfirmation(QStringLiteral("Nej"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  EXPECT_FALSE(window_->Runner().Busy());
  EXPECT_EQ(unit_->Heard().size(), heard);
  EXPECT_NE(confirmation_.find("Dra inte ur enheten"), std::string::npos) << confirmation_;

  // The new firmware answers identification with its own version once the unit restarts.
  const std::string old_version = Text("Version");
  ue::UnitModel& model = unit_->Model();
  model.SetHeardHandler([&model](const ue::HeardCommand& command) {
    if (command.letter == 'h') {
      model.SetIdentification(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 2, 4, 0));
    }
  });
  AnswerConfirmation(QStringLiteral("Ja"));
  RecordProgress();
  ClickAndWait(kPage, QStringLiteral("Installera"), 180);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installation")),
            "Sivrek 2.1 är installerad; enheten har startat om.");
  EXPECT_EQ(unit_->Model().Restarts(), 2U);
  EXPECT_EQ(unit_->Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  EXPECT_FALSE(progress_.empty());
  EXPECT_TRUE(window_->HasUnit());
  // The panel shows what identification found after the restart.
  EXPECT_TRUE(WaitFor([&] { return Text("Version") != old_version && !window_->Runner().Busy(); }))
      << Text("Version");
  EXPECT_EQ(Text("Version").rfind("2.4", 0), 0U) << Text("Version") << ", was " << old_version;
  model.SetHeardHandler(nullptr);
}

}  // namespace
}  // namespace unit_window_test
