// MeasureSelection is the list of measures `evaluate` reports, built from
// its -m arguments in trec_eval's syntax: a family name ("map", "bpref"), a
// family with cutoffs after a dot ("P.5,10,20", "recip_rank.10"), a family
// of cut measures alone for its usual cutoffs ("P" is P at 5, 10, 15, 20,
// 30, 100, 200, 500 and 1000), or "all_trec" for every measure, the counts
// num_ret, num_rel and num_rel_ret among them.
#ifndef EVALUATION_MEASURE_SELECTION_H_
#define EVALUATION_MEASURE_SELECTION_H_

#include <string_view>
#include <vector>

#include "evaluation-measures/measure.h"

namespace toolchain {

class MeasureSelection {
 public:
  // The measures `evaluate` prints without -m: map, P_10, Rprec,
  // ndcg_cut_10, in that order.
  static std::vector<Measure> defaults();

  // Adds the measures one -m argument names, after those added before; a
  // measure already selected is not added again. "num_q" and "runid" are
  // accepted and add nothing (every report has them). The output name of a
  // cut measure ("P_10") is accepted as "P.10". Throws FatalError (standard
  // error, status 1) with "Error: unknown measure '<argument>'\n" for a name
  // that is none of these (its detail line lists the measures and, when one
  // is near, suggests it: "P@10" gives "did you mean 'P.10'?"), and "Error: measure '<argument>'
  // needs whole cutoffs from 1\n" for a cutoff list that is not whole numbers from 1 to 1000000000
  // separated by commas (its detail line names the range and the cutoff refused).
  void add(std::string_view argument);

  bool empty() const { return measures_.empty(); }
  const std::vector<Measure>& measures() const { return measures_; }

 private:
  void addOne(const Measure& measure);

  std::vector<Measure> measures_;
};

}  // namespace toolchain

#endif  // EVALUATION_MEASURE_SELECTION_H_
