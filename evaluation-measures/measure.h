// Measure names one effectiveness measure of `evaluate`: a family (average
// precision, precision at k, ...) and, for the families that look only at
// the top of a ranking, the cutoff k. Names are written as trec_eval writes
// them: the family, then "_" and the cutoff ("P_10", "ndcg_cut_20").
#ifndef EVALUATION_MEASURE_H_
#define EVALUATION_MEASURE_H_

#include <string>

namespace toolchain {

enum class MeasureFamily {
  kNumRet,         // "num_ret": documents retrieved (a count)
  kNumRel,         // "num_rel": relevant documents judged, R (a count)
  kNumRelRet,      // "num_rel_ret": relevant documents retrieved (a count)
  kMap,            // "map": average precision
  kRprec,          // "Rprec": precision at rank R
  kBpref,          // "bpref": preference of relevant over judged non-relevant
  kRecipRank,      // "recip_rank": 1 / rank of the first relevant (cutoff optional)
  kIprecAtRecall,  // "iprec_at_recall_0.00".."1.00": the cutoff is the level 0..10
  kPrecision,      // "P_k"
  kRecall,         // "recall_k"
  kNdcg,           // "ndcg": nDCG over the whole ranking
  kNdcgCut,        // "ndcg_cut_k"
  kMapCut,         // "map_cut_k": average precision of the top k
  kSuccess,        // "success_k": 1 when a relevant document is in the top k
  kJudged,         // "judged_k": share of the top k that is judged
};

struct Measure {
  MeasureFamily family;
  // The cutoff k for the cut families, the recall level (0 .. 10) for
  // kIprecAtRecall; 0 for the families without one, and for recip_rank
  // without a cutoff.
  int cutoff = 0;

  bool operator==(const Measure& other) const {
    return family == other.family && cutoff == other.cutoff;
  }
};

// True for the counts (num_ret, num_rel, num_rel_ret): whole numbers, summed
// over the queries where the other measures are averaged.
bool isCount(const Measure& measure);

// The measure's name in reports: "map", "P_10", "recip_rank_10",
// "iprec_at_recall_0.30".
std::string measureName(const Measure& measure);

// True when `a` comes before `b` in trec_eval's order of measures: the
// counts num_ret, num_rel, num_rel_ret, then map,
// Rprec, bpref, recip_rank, the interpolated precisions, P, recall, ndcg,
// ndcg_cut, map_cut, success, judged; within a family by rising cutoff.
bool trecOrderBefore(const Measure& a, const Measure& b);

}  // namespace toolchain

#endif  // EVALUATION_MEASURE_H_
