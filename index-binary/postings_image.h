// The postings file's bytes for one model: per term its postings in row
// order (row, count and weight, the row gaps and counts packed by the
// stream-VByte integer codec, the weights as the float32 values the model
// holds), in blocks of 128 with each block's bounds for skipping; per row
// its length (sum of counts), its number of entries and its docno; and the
// model's line count and summed row lengths. postings_layout.h has the
// layout, postings_file.h reads it.
#ifndef INDEX_BINARY_POSTINGS_IMAGE_H_
#define INDEX_BINARY_POSTINGS_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "index-model/doc_term_matrix.h"

namespace toolchain {

// What ties a postings file to the index it was made from.
struct PostingsIdentity {
  // The index's build identity (build_identity.h).
  uint64_t buildIdentity = 0;
  // The size of the model file it was made from, and the CRC-32 of that
  // file's first and last 64 KiB.
  int64_t modelBytes = 0;
  uint64_t modelSample = 0;
};

// The bytes of the postings file of `model`, read from a model file of
// `modelLines` lines; `docnos[r]` is row r's docno ("" past its end).
// The same inputs give the same bytes on every machine of one byte order,
// for every `jobs` (the threads that pack the terms' postings).
std::string buildPostingsImage(const DocTermMatrix& model, int64_t modelLines,
                               const std::vector<std::string>& docnos,
                               const PostingsIdentity& identity, int jobs = 1);

// The same bytes; the model's rows are emptied as their postings are
// gathered, so that their memory goes back before the postings are packed.
std::string buildPostingsImage(DocTermMatrix&& model, int64_t modelLines,
                               const std::vector<std::string>& docnos,
                               const PostingsIdentity& identity, int jobs = 1);

}  // namespace toolchain

#endif  // INDEX_BINARY_POSTINGS_IMAGE_H_
