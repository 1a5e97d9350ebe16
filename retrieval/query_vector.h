// QueryVector is what QueryWeighting::buildQueryVector builds for one query:
// the weighted, length-normalised vector and the vocabulary records of the
// query's single terms, which the BM25 ranking reads. It holds everything
// the ranking of that query needs, so no state is left behind for the next
// query.
#ifndef RETRIEVAL_QUERY_VECTOR_H_
#define RETRIEVAL_QUERY_VECTOR_H_

#include <vector>

#include "index-model/sparse_vector.h"
#include "index-model/term_record.h"

namespace toolchain {

struct QueryVector {
  // One entry per distinct term and phrase; empty when the query has none.
  SparseVector vector;
  // Records of the query's processed tokens that are vocabulary terms, in
  // token order, one per occurrence (phrases not included). They belong to
  // the vocabulary the weighting reads.
  std::vector<const TermRecord*> singleTerms;
};

}  // namespace toolchain

#endif  // RETRIEVAL_QUERY_VECTOR_H_
