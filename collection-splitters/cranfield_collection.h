// Reads the Cranfield test collection in its traditional form.
//
// The three input files, in one directory:
//  - "cran.all.1400": records opened by ".I <number>", with the fields ".T"
//    (title), ".A" (authors), ".B" (source) and ".W" (text), each marker on a
//    line of its own and the field's lines after it. The text is the last
//    field of a record: once ".W" has begun it runs to the next ".I" line, and
//    marker lines inside it (damaged records of the collection carry stray
//    ".A", ".B" and ".W" lines there) are dropped.
//  - "cran.qry": records ".I <label>" with a ".W" text, read the same way.
//    The labels skip numbers; queries are known by their position from 1.
//  - "cranqrel": lines "<query position> <document number> <code>", codes 1
//    (complete answer) to 4 (minimum interest) relevant, -1 not relevant.
// Blank lines before the first record and in the judgements are skipped;
// lines keep their bytes, except for a carriage return before the newline.
#ifndef EVALUATION_CRANFIELD_COLLECTION_H_
#define EVALUATION_CRANFIELD_COLLECTION_H_

#include <string>

#include "collection-splitters/test_collection.h"

namespace toolchain {

// Reads "cran.all.1400", "cran.qry" and "cranqrel" from `directory` and
// checks them. Documents keep their title and text; queries are numbered by
// position and keep their text; a judgement's grade is 5 - code (4 for a
// complete answer down to 1), the -1 rows are left out. Throws FatalError
// (standard error, status 1) when a file cannot be opened ("Error: cannot
// open '<path>'\n") or holds something that does not fit its format ("Error:
// <path>:<line>: <what>\n"): text before the first record or outside a
// field, an ".I" line without a positive document number, a document number
// seen twice, a judgement that is not three integers, names a query position
// or document that does not exist, or has a code other than -1 and 1 to 4.
TestCollection loadCranfieldCollection(const std::string& directory);

}  // namespace toolchain

#endif  // EVALUATION_CRANFIELD_COLLECTION_H_
