#include "base/detail_line.h"

#include <cstdio>
#include <cstring>

#include "base/progress_meter.h"

namespace toolchain {

namespace {

std::string& programName() {
  static std::string name;
  return name;
}

}  // namespace

void setDetailProgramName(std::string_view name) { programName() = std::string(name); }

const std::string& detailProgramName() { return programName(); }

void printDetailLine(std::string_view text, ProgressMeter* liveLine) {
  std::string line = programName();
  line += ": ";
  line += text;
  line += '\n';
  if (liveLine != nullptr) liveLine->eraseLine();
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string errorText(int code) {
  if (code == kNotRegularFileCode) return "Not a regular file";
  // strerror_r in its GNU form returns the text, which may or may not be the
  // buffer it was given.
  char buffer[256];
  return std::string(strerror_r(code, buffer, sizeof buffer));
}

std::string failureDetail(std::string_view what, std::string_view path, int code) {
  std::string text(what);
  text += " '";
  text += path;
  text += "': ";
  text += errorText(code);
  return text;
}

}  // namespace toolchain
