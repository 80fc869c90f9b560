// at: one AT command to the radio module of a WiFi Sivrek unit.
#include "command.h"
#include "errors.h"
#include "session.h"

namespace cli {
namespace {

constexpr uint32_t kAnswerWaitMs = 2000;

class AtCommand : public Command {
 public:
  std::string Name() const override { return "at"; }
  std::string Summary() const override {
    return "send an AT command to the radio module and wait for OK";
  }
  void Setup(CLI::App& command) override {
    command.add_option("COMMAND", text_, "the command line, e.g. AT+GMR")->required();
  }
  void Run(Session& session) override {
    // A line break inside the text would end the command early and start a second one, so it is
    // refused before the unit is opened.
    if (text_.empty() || text_.find_first_of("\r\n") != std::string::npos) {
      throw UsageError("COMMAND must be one line of text");
    }
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsSivrek || !d.IsWIFI || !d.IsPic32) {
      throw CommandFailure("this unit has no radio module");
    }
    const std::string text = text_;
    // The module's lines are this command's output.
    session.Memo().SendToStdout(!session.Json());
    // Once the radio is enabled, DisableWIFI runs even when the command got no answer, so the unit
    // is not left in that mode. Success needs both the answer and the way back; if enabling fails,
    // neither is tried.
    const bool ok = session.Run([&d, &text] {
      if (!d.EnableWifi()) return false;
      const bool answered = d.SendATcommand(text, true, kAnswerWaitMs);
      const bool back = d.DisableWIFI();
      return answered && back;
    });
    session.Memo().SendToStdout(false);
    // Filled in before the failure is reported, so the module's response and lines are recorded
    // for a failed command too.
    session.Result() = {{"ok", ok}, {"response", d.AT_Result}, {"lines", session.Memo().lines}};
    if (!ok) session.Fail("the radio module did not answer OK");
  }

 private:
  std::string text_;
};

const bool at_registered = RegisterCommand<AtCommand>();

}  // namespace
}  // namespace cli
