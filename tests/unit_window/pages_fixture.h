// The device pages against an emulated unit and the maker's web server and REST service on
// loopback (the test PKI's root trusted), with the window's device object pointed at them.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "platform/qt_progress_bar.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"
#include "unit_window_fixture.h"
#include "web_loopback.h"

namespace unit_window_test {

class PagesTest : public UnitWindowTest {
 protected:
  // The pages ask through the window's dialogs; these tests answer Qt's own.
  void SetUp() override {
    UnitWindowTest::SetUp();
    unit_window::UseStandardDialogs();
  }
  void TearDown() override {
    UnitWindowTest::TearDown();
    unit_window::UseStandardDialogs();
  }

  // The pages' confirmations are answered with `answer` from now on; `questions_` keeps what
  // they asked.
  void AnswerConfirmations(bool answer) {
    unit_window::WindowDialogs().confirm = [this, answer](QWidget*, const QString& question) {
      questions_.push_back(question.toStdString());
      return answer;
    };
    // Writes are confirmed with the backup box as it starts, ticked.
    unit_window::WindowDialogs().confirm_write = [this, answer](QWidget*, const QString& question) {
      questions_.push_back(question.toStdString());
      return answer ? std::optional<bool>(true) : std::nullopt;
    };
  }

  // Plugs the unit, opens the window, waits for the connection and gives the device object the
  // loopback servers (between operations, as a host may).
  void OpenWithServers(ue::UnitDescription description) {
    OpenOn(std::move(description));
    UseServers();
  }
  // Gives the window's device object the loopback servers; no operation may run.
  void UseServers() {
    TPathvaneSivrek& d = window_->Unit();
    http_.SetExtraTrustFile(web_loopback::Pki().root_file);
    d.Http = &http_;
    d.WebServer = web_loopback::BaseUrl(*web_);
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(web_->Port()));
    rest->SetExtraTrustFile(web_loopback::Pki().root_file);
    rest->SetUserName(web_loopback::Stored(sidApiUser));
    rest->SetPassword(web_loopback::Stored(sidApiPassword));
    d.Rest = std::move(rest);
  }

  // The unit holds its answer to the third page written ('d') until the window's device object
  // is cancelled (10 s at most); `holding` turns true when it starts to hold.
  void HoldThirdPageWriteUntilCancelled(std::atomic<bool>& holding) {
    std::atomic<bool>* cancelled = &window_->Unit().Cancelled;
    unit_->Model().SetHeardHandler(
        [&holding, cancelled, n = 0](const ue::HeardCommand& command) mutable {
          if (command.letter != 'd' || ++n != 3) return;
          holding = true;
          for (int k = 0; k < 1000 && !cancelled->load(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        });
  }

  // Puts a file below the web server's base address ("sivrek/a.bin").
  void Serve(const std::string& name, std::vector<uint8_t> bytes) {
    web_->SetFile(web_loopback::kRoot + name, std::move(bytes));
  }
  void Serve(const std::string& name, const std::string& text) {
    web_->SetFile(web_loopback::kRoot + name, text);
  }

  unit_window::UnitPage* Page(const QString& title) const {
    unit_window::UnitPage* page = window_->findChild<unit_window::UnitPage*>(title);
    EXPECT_NE(page, nullptr) << title.toStdString();
    return page;
  }
  // A control of one page, found by its visible text.
  template <typename T = QWidget>
  T* On(const QString& page, const QString& name) const {
    unit_window::UnitPage* p = Page(page);
    T* found = p != nullptr ? p->findChild<T*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << page.toStdString() << ": " << name.toStdString();
    return found;
  }
  std::string TextOn(const QString& page, const QString& label) const {
    const QLabel* found = On<QLabel>(page, label);
    return found != nullptr ? found->text().toStdString() : "";
  }
  bool EnabledOn(const QString& page, const QString& button) const {
    const QAbstractButton* found = On<QAbstractButton>(page, button);
    return found != nullptr && found->isEnabled();
  }
  // Clicks an enabled button of a page and waits until the operation it started has ended.
  void ClickAndWait(const QString& page, const QString& button, int seconds = 120) {
    QAbstractButton* found = On<QAbstractButton>(page, button);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->isEnabled()) << button.toStdString();
    found->click();
    ASSERT_TRUE(WaitIdle(seconds)) << button.toStdString();
  }

  static std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
      items.push_back(list->item(i)->text().toStdString());
    }
    return items;
  }
  static std::string Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table != nullptr ? table->item(row, column) : nullptr;
    return item != nullptr ? item->text().toStdString() : "(no cell)";
  }
  // The value beside a name in the first column of a two-column table.
  static std::string ValueOf(const QTableWidget* table, const std::string& name) {
    for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
      if (Cell(table, row, 0) == name) return Cell(table, row, 1);
    }
    return "(no field " + name + ")";
  }

  // The next modal dialog, once it is shown, is handed to `act` (which closes it).
  void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(window_.get());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      act(modal);
    });
    timer->start();
  }

  // Every (value, maximum) the window's progress bar was set to, from now on.
  void RecordProgress() {
    auto* bar = &window_->Bar();
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [this, bar] { progress_.emplace_back(bar->Value(), bar->Maximum()); });
  }

  std::unique_ptr<web_loopback::sup::SupportService> web_ = web_loopback::StartWebServer();
  service::TNetHTTPClient http_;
  std::vector<std::pair<double, double>> progress_;
  std::vector<std::string> questions_;
};

}  // namespace unit_window_test
