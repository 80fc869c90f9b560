// Reads a GPX or KML file written by tripbook-unit with GPSBabel, a standard reader of both
// formats, and gives back its points as rows of GPSBabel's "unicsv" output. A missing GPSBabel
// is a test failure (scripts/install-deps.sh installs it), never a skipped check.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace cli_test {

// One point: unicsv column name -> value ("Latitude", "Longitude", "Date", "Time", "Name", ...).
using BabelRow = std::map<std::string, std::string>;

// Fields of one CSV line; quoted fields may hold commas and doubled quotes.
inline std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// `format` is GPSBabel's input format ("gpx", "kml"); `tracks` reads track points instead of
// waypoints. Fails the test (and returns nothing) when GPSBabel is missing or rejects the file.
inline std::vector<BabelRow> ReadWithGpsbabel(const std::string& format, const std::string& file,
                                              bool tracks) {
  const std::string gpsbabel = FindProgram("gpsbabel");
  if (gpsbabel.empty()) {
    ADD_FAILURE() << "gpsbabel is not installed (scripts/install-deps.sh installs it)";
    return {};
  }
  std::vector<std::string> args;
  if (tracks) args.push_back("-t");
  args.insert(args.end(), {"-i", format, "-f", file, "-o", "unicsv", "-F", "-"});
  const Finished run = RunProgram(gpsbabel, args);
  if (run.status != 0) {
    ADD_FAILURE() << "gpsbabel rejected " << file << ": " << run.err;
    return {};
  }
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> header;
  std::vector<BabelRow> rows;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = SplitCsvLine(line);
    if (header.empty()) {
      header = fields;
      continue;
    }
    BabelRow row;
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

}  // namespace cli_test
