#include "standard_output.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "host/file_problem.h"
#include "platform/whole_file.h"

namespace cli {
namespace {

// The errno of the first write or flush that failed: a later flush of the emptied buffer
// succeeds.
int g_flush_error = 0;

}  // namespace

void WriteStandardOutput(std::string_view text) {
  // Standard output to a file past a file size limit: a failed write, not the end.
  platform::ReportFileSizeLimitAsError();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_flush_error == 0) {
    g_flush_error = errno;
  }
}

void FlushStandardOutput() {
  // std::cout writes through stdout's buffer (synchronised with stdio): one flush of it says
  // why; flushing std::cout first would flush it without keeping the reason.
  if (std::fflush(stdout) != 0 && g_flush_error == 0) g_flush_error = errno;
  std::cout.flush();
}

std::string CloseStandardOutput() {
  FlushStandardOutput();
  const bool failed_before = std::ferror(stdout) != 0 || std::cout.bad();
  const bool pending = __fpending(stdout) != 0;
  const bool close_failed = std::fclose(stdout) != 0;
  const int close_error = close_failed ? errno : 0;
  // A standard output closed from the start (">&-") that was never written to is no failure.
  if (!failed_before && (!close_failed || (close_error == EBADF && !pending))) return {};
  const int error = g_flush_error != 0 ? g_flush_error : close_error;
  return error != 0 ? host::EnglishFileText(host::WriteProblem("standard output", error))
                    : "cannot write standard output";
}

}  // namespace cli
