#include "retrieval/trec_run_line.h"

#include "base/number_format.h"
#include "platform/path_separator.h"

std::string runName(std::string_view path) {
  size_t separator = path.rfind(kPathSeparator);
  std::string name(separator == std::string_view::npos ? path : path.substr(separator + 1));
  for (char& byte : name) {
    switch (byte) {
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        byte = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

void appendRunLine(std::string& out, std::string_view queryId, std::string_view docno, int32_t rank,
                   double score, int scoreDigits, std::string_view tag) {
  out.append(queryId);
  out.append(" Q0 ");
  out.append(docno);
  out.push_back(' ');
  appendInteger(out, rank);
  out.push_back(' ');
  appendGeneral(out, score, scoreDigits);
  out.push_back(' ');
  out.append(tag);
  out.push_back('\n');
}
