// play-sound: asks a Sivrek unit to play one of its sounds.
#include <string>

#include "command.h"
#include "errors.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class PlaySoundCommand : public Command {
 public:
  std::string Name() const override { return "play-sound"; }
  std::string Summary() const override { return "play sound number N on a Sivrek unit"; }
  void Setup(CLI::App& command) override {
    command.add_option("N", sound_, "sound number, 0 to 255 (which exist is up to the unit)")
        ->required();
  }
  void Run(Session& session) override {
    // The number is parsed before OpenUnit, so a malformed or too large N ends with a usage error
    // without contacting a unit. "0x1F" is accepted and gives 31.
    const uint32_t sound = ParseUnsigned(sound_, "N");
    // The range is checked on the 32-bit value, before the narrowing to uint8_t below: 256 would
    // otherwise become 0 and select a different sound.
    if (sound > 255) throw UsageError("N: a sound number is 0 to 255, got " + sound_);
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsSivrek) throw CommandFailure("only Sivrek units play sounds");
    const uint8_t number = static_cast<uint8_t>(sound);
    const bool ok = session.Run([&d, number] { return d.PlaySound(number); });
    session.Result()["ok"] = ok;
    if (!ok) session.Fail("the unit did not play sound " + std::to_string(sound));
    session.Print("sound " + std::to_string(sound) + " played");
  }

 private:
  // Kept as typed, so that ParseUnsigned can accept both notations and the range error can quote
  // the user's text.
  std::string sound_;
};

const bool play_sound_registered = RegisterCommand<PlaySoundCommand>();

}  // namespace
}  // namespace cli
