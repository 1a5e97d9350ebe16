// rankedBefore is the one order of every ranking, of one document index or
// of an index in shards: a higher score first; equal scores as trec_eval
// orders them, by docno in decreasing byte order, so that the rank column of
// a run agrees with the order evaluation tools sort it into; equal docnos
// by the lower document number (the row, or the shard and then the row:
// shard * rows per shard + row orders both alike).
#ifndef RETRIEVAL_RANKING_ORDER_H_
#define RETRIEVAL_RANKING_ORDER_H_

#include <cstdint>
#include <string_view>

namespace toolchain {

// True when the document scoring `scoreA`, named `docnoA` and numbered
// `numberA` ranks before the one of `scoreB`, `docnoB` and `numberB`.
inline bool rankedBefore(double scoreA, std::string_view docnoA, int64_t numberA, double scoreB,
                         std::string_view docnoB, int64_t numberB) {
  if (scoreA != scoreB) return scoreA > scoreB;
  const int order = docnoA.compare(docnoB);
  return order != 0 ? order > 0 : numberA < numberB;
}

}  // namespace toolchain

#endif  // RETRIEVAL_RANKING_ORDER_H_
