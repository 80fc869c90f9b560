// The udev rules of the accepted bridges, read as udev reads them: every line a list of
// KEY{attribute}OPERATOR"value" pairs, matches before assignments, and the expected rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace install_test {
namespace {

struct Pair {
  std::string key;  // with its {attribute}, as written
  std::string op;   // ==, !=, =, +=, -=, :=
  std::string value;
  bool operator<(const Pair& other) const {
    return std::tie(key, op, value) < std::tie(other.key, other.op, other.value);
  }
  bool operator==(const Pair& other) const = default;
};

bool IsMatch(const Pair& pair) {
  return pair.op == "==" || pair.op == "!=";
}

// Keys udev accepts as matches, as assignments, or as both.
const std::set<std::string> kMatchKeys = {"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "KERNEL",
                                          "ATTR",   "ATTRS",     "ENV",        "DRIVERS"};
const std::set<std::string> kAssignKeys = {"TAG", "ENV", "GOTO", "LABEL", "MODE", "GROUP"};

std::string BareKey(const std::string& key) {
  return key.substr(0, key.find('{'));
}

// One rule line as udev splits it; fails the test on anything udev would reject.
std::vector<Pair> ParseLine(const std::string& line) {
  static const std::regex pair(
      R"re(\s*([A-Z_]+(?:\{[A-Za-z0-9_]+\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
  std::vector<Pair> pairs;
  auto begin = line.cbegin();
  std::smatch match;
  while (begin != line.cend()) {
    if (!std::regex_search(begin, line.cend(), match, pair,
                           std::regex_constants::match_continuous)) {
      ADD_FAILURE() << "cannot read the rest of \"" << line
                    << "\": " << std::string(begin, line.cend());
      return pairs;
    }
    pairs.push_back({match[1], match[2], match[3]});
    begin = match[0].second;
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    const std::string key = BareKey(p.key);
    if (IsMatch(p)) {
      EXPECT_TRUE(kMatchKeys.count(key)) << key << " is not a match key: " << line;
      // Older udev ran the keys in the written order: matches first reads the same everywhere.
      if (i > 0) {
        EXPECT_TRUE(IsMatch(pairs[i - 1])) << "match after an assignment: " << line;
      }
    } else {
      EXPECT_TRUE(kAssignKeys.count(key)) << key << " is not an assignment key: " << line;
    }
  }
  return pairs;
}

std::vector<std::vector<Pair>> ReadRules() {
  std::ifstream file(UDEV_RULES_FILE);
  EXPECT_TRUE(file) << UDEV_RULES_FILE;
  std::vector<std::vector<Pair>> rules;
  std::string line;
  while (std::getline(file, line)) {
    EXPECT_TRUE(line.empty() || line.back() != '\\')
        << "continued lines are not used here: " << line;
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    rules.push_back(ParseLine(line));
  }
  return rules;
}

struct Bridge {
  const char* vendor;
  const char* product;
};
constexpr Bridge kBridges[] = {{"04d8", "ff16"}, {"0403", "6001"}};

TEST(UdevRulesTest, EveryLineIsMatchesThenAssignments) {
  EXPECT_FALSE(ReadRules().empty());
  // uaccess takes effect only when tagged before 73-seat-late.rules runs.
  const std::string name = std::filesystem::path(UDEV_RULES_FILE).filename().string();
  EXPECT_LT(std::stoi(name.substr(0, name.find('-'))), 73) << name;
}

TEST(UdevRulesTest, EachBridgeGoesToTheSeatUserAndModemManagerLeavesIt) {
  const std::vector<std::vector<Pair>> rules = ReadRules();
  const std::set<std::vector<Pair>> found(rules.begin(), rules.end());
  std::vector<std::vector<Pair>> expected = {
      {{"ACTION", "==", "remove"}, {"GOTO", "=", "tripbook_unit_end"}},
      {{"LABEL", "=", "tripbook_unit_end"}},
  };
  for (const Bridge& b : kBridges) {
    // The serial device itself: the logged-in user may open it, ModemManager skips the port.
    expected.push_back({{"SUBSYSTEM", "==", "tty"},
                        {"ATTRS{idVendor}", "==", b.vendor},
                        {"ATTRS{idProduct}", "==", b.product},
                        {"TAG", "+=", "uaccess"},
                        {"ENV{ID_MM_DEVICE_IGNORE}", "=", "1"}});
    // The USB device above it, where ModemManager also looks.
    expected.push_back({{"SUBSYSTEM", "==", "usb"},
                        {"ENV{DEVTYPE}", "==", "usb_device"},
                        {"ATTR{idVendor}", "==", b.vendor},
                        {"ATTR{idProduct}", "==", b.product},
                        {"ENV{ID_MM_DEVICE_IGNORE}", "=", "1"}});
  }
  EXPECT_EQ(found, std::set<std::vector<Pair>>(expected.begin(), expected.end()));
  EXPECT_EQ(rules.size(), expected.size()) << "a rule is written twice";
  // The jump over the rules on removal goes forward to the label at the end.
  ASSERT_FALSE(rules.empty());
  EXPECT_EQ(rules.front(), expected[0]);
  EXPECT_EQ(rules.back(), expected[1]);
}

}  // namespace
}  // namespace install_test
