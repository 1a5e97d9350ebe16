// Reads the CISI test collection in its traditional form.
//
// The three input files, in one directory:
//  - "CISI.ALL": records opened by ".I <number>", with the fields ".T"
//    (title), ".A" (authors), ".B", ".K", ".C" and ".W" (text) and ".X"
//    (cross-references), each marker on a line of its own and the field's
//    lines after it; every marker ends the field before it.
//  - "CISI.QRY": records ".I <number>" with a ".W" text; some also carry a
//    ".T" title, ".A" authors and a ".B" source. Queries are known by their
//    number.
//  - "CISI.REL": lines "<query> <document> <a> <b>"; every listed pair is
//    relevant (the last two columns carry nothing).
// Blank lines before the first record and in the judgements are skipped;
// lines keep their bytes, except for a carriage return before the newline.
#ifndef EVALUATION_CISI_COLLECTION_H_
#define EVALUATION_CISI_COLLECTION_H_

#include <string>

#include "collection-splitters/test_collection.h"

namespace toolchain {

// Reads "CISI.ALL", "CISI.QRY" and "CISI.REL" from `directory` and checks
// them. Documents keep their title and text; a query's lines are its title
// lines (where it has a title) followed by its text lines; every judgement
// has grade 1, a pair listed again is kept once. Throws FatalError (standard
// error, status 1) when a file cannot be opened ("Error: cannot open
// '<path>'\n") or holds something that does not fit its format ("Error:
// <path>:<line>: <what>\n"): text before the first record or outside a
// field, an ".I" line without a positive number, a document or query number
// seen twice, a judgement line that is not four fields starting with two
// integers, or names a query or document that does not exist.
TestCollection loadCisiCollection(const std::string& directory);

}  // namespace toolchain

#endif  // EVALUATION_CISI_COLLECTION_H_
