/*
 * Turns a Measure into its printed name, tells the counts from the other measures, and orders
 * measures for reports. measureName takes the base name from familyName and appends the cutoff,
 * except for recall levels, whose whole name comes from recallLevelName. The functions keep no
 * state and look only at a measure's family and cutoff.
 */
#include "evaluation-measures/measure.h"

#include "evaluation-measures/precision_recall.h"

namespace toolchain {

namespace {

const char* familyName(MeasureFamily family) {
  switch (family) {
    case MeasureFamily::kNumRet:
      return "num_ret";
    case MeasureFamily::kNumRel:
      return "num_rel";
    case MeasureFamily::kNumRelRet:
      return "num_rel_ret";
    case MeasureFamily::kMap:
      return "map";
    case MeasureFamily::kRprec:
      return "Rprec";
    case MeasureFamily::kBpref:
      return "bpref";
    case MeasureFamily::kRecipRank:
      return "recip_rank";
    case MeasureFamily::kIprecAtRecall:
      return "iprec_at_recall";
    case MeasureFamily::kPrecision:
      return "P";
    case MeasureFamily::kRecall:
      return "recall";
    case MeasureFamily::kNdcg:
      return "ndcg";
    case MeasureFamily::kNdcgCut:
      return "ndcg_cut";
    case MeasureFamily::kMapCut:
      return "map_cut";
    case MeasureFamily::kSuccess:
      return "success";
    case MeasureFamily::kJudged:
      return "judged";
  }
  return "";
}

}  // namespace

bool isCount(const Measure& measure) {
  return measure.family == MeasureFamily::kNumRet || measure.family == MeasureFamily::kNumRel ||
         measure.family == MeasureFamily::kNumRelRet;
}

std::string measureName(const Measure& measure) {
  if (measure.family == MeasureFamily::kIprecAtRecall) return recallLevelName(measure.cutoff);
  std::string name = familyName(measure.family);
  // A cutoff of 0 means none: recip_rank with 0 stays "recip_rank", with 10 it becomes
  // "recip_rank_10".
  if (measure.cutoff > 0) name += "_" + std::to_string(measure.cutoff);
  return name;
}

bool trecOrderBefore(const Measure& a, const Measure& b) {
  // Families compare by their position in the enum, so reordering MeasureFamily changes this
  // order.
  if (a.family != b.family) return static_cast<int>(a.family) < static_cast<int>(b.family);
  return a.cutoff < b.cutoff;
}

}  // namespace toolchain
