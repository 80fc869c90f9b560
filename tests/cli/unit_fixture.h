// An emulated unit on a pseudo-terminal that tripbook-unit, started as a process, reaches with
// --port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"
#include "unit_emulator/emulated_unit.h"

namespace cli_test {

namespace ue = tools::unit_emulator;

class UnitTest : public ::testing::Test {
 protected:
  ue::EmulatedUnit& Plug(ue::UnitDescription description) {
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    ftdi_ = ue::IsFtdiKind(unit_->Model().Description().kind);
    return *unit_;
  }
  ue::EmulatedUnit& Plug(ue::UnitKind kind) { return Plug(ue::DescribeUnit(kind)); }

  // tripbook-unit --port <unit> [--ftdi] --data-dir <the test's store> args...
  Finished RunOnUnit(const std::vector<std::string>& args) {
    return RunTripbookUnit(UnitArguments(args));
  }
  std::vector<std::string> UnitArguments(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"--port", unit_->Path()};
    if (ftdi_) all.push_back("--ftdi");
    // Backups go to the test's folder, never to the user's own store.
    all.push_back("--data-dir");
    all.push_back(Store());
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  // The same with --json; the test fails unless the output is one JSON object.
  nlohmann::json JsonOnUnit(const std::vector<std::string>& args, int expected_status = 0) {
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), args.begin(), args.end());
    const Finished run = RunOnUnit(all);
    EXPECT_EQ(run.status, expected_status) << run.err;
    return Parse(run.out);
  }
  static nlohmann::json Parse(const std::string& text) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << text;
    return parsed;
  }

  // The units' stores of this test.
  std::string Store() const { return folder_.File("store"); }

  TestFolder folder_;
  std::unique_ptr<ue::EmulatedUnit> unit_;
  bool ftdi_ = false;
};

}  // namespace cli_test
