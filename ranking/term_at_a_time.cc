/*
 * Scores a query one term after another into shared per-row sums, then turns the touched rows into
 * a ranking. Only touched rows are visited at the end, so adding to a sum must go with touch(),
 * and the sums must be taken before the next query starts, since taking them is what zeroes them.
 */
#include "ranking/term_at_a_time.h"

#include <algorithm>
#include <cmath>

#include "ranking/top_k.h"

namespace toolchain {

TermAtATime::TermAtATime(const PostingsFile& postings, const RowLengthTable& lengths,
                         ScoreAccumulators& accumulators)
    : postings_(postings), lengths_(lengths), accumulators_(accumulators) {
  accumulators_.prepare();
}

// A row is touched even when its product is 0, and a term added twice counts twice.
void TermAtATime::addProducts(const PostingsFile::Term& term, float queryWeight) {
  float* scores = accumulators_.dotScores.data();
  forEachPosting(postings_, term, [&](int32_t row, int32_t, float weight) {
    float& score = scores[static_cast<size_t>(row)];
    const float product = queryWeight * weight;
    score = score + product;
    accumulators_.touch(row);
  });
}

void TermAtATime::touchRows(const PostingsFile::Term& term) {
  forEachPosting(postings_, term, [&](int32_t row, int32_t, float) { accumulators_.touch(row); });
}

// Clears the flags but not the sums, so it suits rows marked by touchRows() alone.
size_t TermAtATime::forgetTouched() {
  const size_t touched = accumulators_.touched.size();
  for (int32_t row : accumulators_.touched)
    accumulators_.touchedFlags[static_cast<size_t>(row)] = 0;
  accumulators_.touched.clear();
  return touched;
}

std::vector<RankedDocument> TermAtATime::takeBest(size_t k, bool anySign, bool dot,
                                                  size_t& matched) {
  std::vector<RankedDocument> ranked;
  for (int32_t row : accumulators_.touched) {
    const size_t r = static_cast<size_t>(row);
    const double score =
        dot ? static_cast<double>(accumulators_.dotScores[r]) : accumulators_.scores[r];
    // NaN and infinite scores are dropped whatever `anySign` says; `matched` counts the rows kept
    // here, before the cut to k.
    if ((anySign || score > 0.0) && std::isfinite(score))
      ranked.push_back(RankedDocument{row, score});
    accumulators_.touchedFlags[r] = 0;
    accumulators_.dotScores[r] = 0.0f;
    accumulators_.scores[r] = 0.0;
  }
  accumulators_.touched.clear();
  matched = ranked.size();
  return TopK::best(std::move(ranked), k, postings_);
}

// Here `matched` also counts positive finite scores under the floor: with scores 5, 2 and 1, floor
// 3 and k 2, it is 3 though one row is returned. Only the double-precision sums are read and
// zeroed.
std::vector<RankedDocument> TermAtATime::takeBestAbove(size_t k, double floor, size_t& matched) {
  TopK best(k, postings_);
  matched = 0;
  double* scores = accumulators_.scores.data();
  char* flags = accumulators_.touchedFlags.data();
  for (int32_t row : accumulators_.touched) {
    const double score = scores[static_cast<size_t>(row)];
    scores[static_cast<size_t>(row)] = 0.0;
    flags[static_cast<size_t>(row)] = 0;
    if (!(score > 0.0 && std::isfinite(score))) continue;
    ++matched;
    if (score < floor || k == 0) continue;
    // Below the k-th held: out without comparing docnos.
    if (best.full() && score < best.worst().score) continue;
    best.offer(RankedDocument{row, score});
  }
  accumulators_.touched.clear();
  return best.take();
}

}  // namespace toolchain
