#include "evaluation-measures/measure_selection.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "base/option_number.h"
#include "evaluation-measures/precision_recall.h"

namespace toolchain {

namespace {

// The largest cutoff accepted: far beyond any run's depth, and well inside
// the int range.
constexpr int kLargestCutoff = 1000000000;

// What a family name allows after it.
enum class Cutoffs { kNone, kOptional, kList };

struct FamilyEntry {
  std::string_view name;
  MeasureFamily family;
  Cutoffs cutoffs;
  std::vector<int> usual;  // the cutoffs of the bare name (kList only)
};

const std::vector<FamilyEntry>& families() {
  static const std::vector<int> kDepths = {5, 10, 15, 20, 30, 100, 200, 500, 1000};
  static const std::vector<FamilyEntry> kFamilies = {
      {"num_ret", MeasureFamily::kNumRet, Cutoffs::kNone, {}},
      {"num_rel", MeasureFamily::kNumRel, Cutoffs::kNone, {}},
      {"num_rel_ret", MeasureFamily::kNumRelRet, Cutoffs::kNone, {}},
      {"map", MeasureFamily::kMap, Cutoffs::kNone, {}},
      {"Rprec", MeasureFamily::kRprec, Cutoffs::kNone, {}},
      {"bpref", MeasureFamily::kBpref, Cutoffs::kNone, {}},
      {"recip_rank", MeasureFamily::kRecipRank, Cutoffs::kOptional, {}},
      {"iprec_at_recall", MeasureFamily::kIprecAtRecall, Cutoffs::kNone, {}},
      {"P", MeasureFamily::kPrecision, Cutoffs::kList, kDepths},
      {"recall", MeasureFamily::kRecall, Cutoffs::kList, kDepths},
      {"ndcg", MeasureFamily::kNdcg, Cutoffs::kNone, {}},
      {"ndcg_cut", MeasureFamily::kNdcgCut, Cutoffs::kList, kDepths},
      {"map_cut", MeasureFamily::kMapCut, Cutoffs::kList, kDepths},
      {"success", MeasureFamily::kSuccess, Cutoffs::kList, {1, 5, 10}},
      {"judged", MeasureFamily::kJudged, Cutoffs::kList, kDepths},
  };
  return kFamilies;
}

const FamilyEntry* findFamily(std::string_view name) {
  for (const FamilyEntry& entry : families()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

[[noreturn]] void failUnknown(std::string_view argument) {
  failWith({.kind = ErrorKind::kUnknownMeasure, .value = std::string(argument)});
}

// The cutoffs of "5,10,20": whole numbers from 1 to kLargestCutoff.
std::vector<int> parseCutoffs(std::string_view list, std::string_view argument) {
  std::vector<int> cutoffs;
  size_t start = 0;
  while (true) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = list.substr(start, comma - start);
    const std::optional<int64_t> value = readWholeNumber(item, {1, kLargestCutoff});
    if (!value) {
      failWith({.kind = ErrorKind::kBadMeasureCutoffs,
                .detail = "cutoffs are whole numbers from 1 to " + std::to_string(kLargestCutoff) +
                          ", not '" + std::string(item) + "'",
                .value = std::string(argument)});
    }
    cutoffs.push_back(static_cast<int>(*value));
    if (comma == list.size()) break;
    start = comma + 1;
  }
  return cutoffs;
}

}  // namespace

std::vector<Measure> MeasureSelection::defaults() {
  return {{MeasureFamily::kMap, 0},
          {MeasureFamily::kPrecision, 10},
          {MeasureFamily::kRprec, 0},
          {MeasureFamily::kNdcgCut, 10}};
}

void MeasureSelection::addOne(const Measure& measure) {
  if (std::find(measures_.begin(), measures_.end(), measure) == measures_.end()) {
    measures_.push_back(measure);
  }
}

void MeasureSelection::add(std::string_view argument) {
  if (argument == "num_q" || argument == "runid") return;
  if (argument == "all_trec") {
    for (const FamilyEntry& entry : families()) add(entry.name);
    return;
  }
  std::string_view name = argument;
  std::string_view list;
  bool hasList = false;
  const FamilyEntry* entry = findFamily(name);
  if (entry == nullptr) {
    // "P.5,10" (trec_eval's form) or "P_10" (the name a report prints).
    const size_t dot = argument.find('.');
    size_t split = dot;
    if (dot == std::string_view::npos) {
      split = argument.rfind('_');
      if (split == std::string_view::npos) failUnknown(argument);
    }
    name = argument.substr(0, split);
    list = argument.substr(split + 1);
    hasList = true;
    entry = findFamily(name);
    if (entry == nullptr) failUnknown(argument);
  }
  if (entry->family == MeasureFamily::kIprecAtRecall) {
    if (hasList) failUnknown(argument);
    for (int level = 0; level < kRecallLevels; ++level) addOne({entry->family, level});
    return;
  }
  if (!hasList) {
    if (entry->cutoffs != Cutoffs::kList) {
      addOne({entry->family, 0});
    } else {
      for (int cutoff : entry->usual) addOne({entry->family, cutoff});
    }
    return;
  }
  if (entry->cutoffs == Cutoffs::kNone) failUnknown(argument);
  for (int cutoff : parseCutoffs(list, argument)) addOne({entry->family, cutoff});
}

}  // namespace toolchain
