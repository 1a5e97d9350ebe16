/*
 * Composes the one-line text of a FusionError from its kind, path, line number and error code, and
 * keeps those values for callers that word their own message.
 */
#include "fusion/fusion_error.h"

#include <utility>

#include "base/detail_line.h"

namespace toolchain {

namespace {

std::string describe(FusionError::Kind kind, const std::string& path, long lineNumber,
                     int errorCode) {
  switch (kind) {
    case FusionError::Kind::kCannotOpen:
      return failureDetail("cannot open", path, errorCode);
    case FusionError::Kind::kMalformedLine:
      return path + ":" + std::to_string(lineNumber) + ": malformed run line";
    case FusionError::Kind::kNoRunLines:
      break;
  }
  return "'" + path + "' holds no run lines";
}

}  // namespace

// The base class is initialised first, so describe() reads `path` before it is moved into its
// member. `reason` does not enter what(); callers print it themselves.
FusionError::FusionError(Kind kind, std::string path, long lineNumber, int errorCode,
                         std::string reason)
    : std::runtime_error(describe(kind, path, lineNumber, errorCode)),
      kind_(kind),
      path_(std::move(path)),
      line_number_(lineNumber),
      error_code_(errorCode),
      reason_(std::move(reason)) {}

}  // namespace toolchain
