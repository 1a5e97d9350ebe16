// Run fusion: several TREC runs of the same queries combined into one, by
// reciprocal rank fusion (RRF) or by CombSUM / CombMNZ over min-max
// normalised scores. The result depends on the runs' lines and their order
// in `runs` alone, never on hashing or threads, and ties are broken by docno.
#ifndef FUSION_RUN_FUSION_H_
#define FUSION_RUN_FUSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "fusion/fusion_run.h"
#include "fusion/fusion_settings.h"

namespace toolchain {

// Fuses `runs` (any number; none gives an empty run). Each run's ranking of a
// query is FusionRun::ranking, cut after `settings.depth` documents; a
// document's rank is its place there, from 1. A document then gets, over the
// runs whose cut ranking holds it (a run without it, or without the query,
// adds nothing):
//   kRrf:     the sum of 1 / (rrfK + rank);
//   kCombSum: the sum of its normalised scores, (score - min) / (max - min)
//             with min and max the least and greatest score of that run's cut
//             ranking of the query; a cut ranking whose scores are all equal
//             gives each of its documents 1 (each is as good as the run's
//             best);
//   kCombMnz: the CombSUM sum times the number of runs that hold it.
// Sums are formed in double precision, the runs' parts added in the order of
// `runs`. The result holds every query of the runs in the order they first
// appear (the first run's in its order, then each later run's new ones),
// each with at most `depth` lines, best fused score first; equal fused
// scores go by docno in decreasing byte order, the order in which evaluate
// and the rankers of marlet and search place equal scores, so the fused run
// reads back in the order it was made. Its tag is empty.
// Throws std::invalid_argument when depth is 0 or rrfK is negative or not
// finite.
FusionRun fuseRuns(const std::vector<FusionRun>& runs, const FusionSettings& settings);

// The TREC run text of `run`: per query, in order, one line "qid Q0 docno
// rank score tag" per line of the query, ranks from 1. Scores are written in
// the 6-significant-digit general format, or, for a query where two
// different neighbouring scores would print alike, with the fewest digits
// (up to 17) with which every pair of different neighbours reads back as
// two different numbers, so that the printed scores keep the ranking. `tag` must be one field (no
// white space, not empty): std::invalid_argument otherwise.
std::string formatTrecRun(const FusionRun& run, std::string_view tag);

}  // namespace toolchain

#endif  // FUSION_RUN_FUSION_H_
