/*
 * Appends a run line field by field to the caller's string, so successive calls can gather a
 * ranking in one buffer; ids and docnos are copied unchanged and must already be free of white
 * space.
 */
#include "retrieval/trec_run_line.h"

#include "base/number_format.h"
#include "index-model/document_name.h"

namespace toolchain {

std::string runName(std::string_view path) { return documentName(path); }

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

}  // namespace toolchain
