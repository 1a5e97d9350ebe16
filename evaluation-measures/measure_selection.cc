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

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The edit distance of `a` and `b`: insertions, deletions and substitutions.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The names other tools and papers give measures, in lower case, and the
// family they mean here; a cutoff after them ("mrr@10") carries over.
struct Alias {
  std::string_view alias;
  std::string_view family;
};
constexpr Alias kAliases[] = {
    {"mrr", "recip_rank"}, {"rr", "recip_rank"}, {"ap", "map"},           {"p", "P"},
    {"prec", "P"},         {"precision", "P"},   {"r", "recall"},         {"rec", "recall"},
    {"r-prec", "Rprec"},   {"r_prec", "Rprec"},  {"rprecision", "Rprec"}, {"nrel", "num_rel"},
};

// The family a mistyped name most likely means: an alias, the name in
// another case, or the one a couple of edits away; null when none is near.
const FamilyEntry* nearestFamily(std::string_view name) {
  const std::string lower = lowerCase(name);
  for (const Alias& alias : kAliases) {
    if (alias.alias == lower) return findFamily(alias.family);
  }
  const FamilyEntry* nearest = nullptr;
  size_t best = 0;
  for (const FamilyEntry& entry : families()) {
    const size_t distance = editDistance(lower, lowerCase(entry.name));
    if (nearest == nullptr || distance < best) {
      nearest = &entry;
      best = distance;
    }
  }
  // Two edits, and fewer than the name has letters: "mpa", "bperf", not "xy".
  return best <= 2 && best < lower.size() ? nearest : nullptr;
}

// What `argument` most likely means as a measure name ("P@10": "P.10",
// "ndcg@10": "ndcg_cut.10", "mrr": "recip_rank"); empty when nothing is near.
std::string suggestedMeasure(std::string_view argument) {
  // The name and its cutoffs: after "@", after the first ".", or the digits
  // that end it ("P10", "ndcg_10").
  std::string_view name = argument;
  std::string_view cutoffs;
  size_t split = argument.find_first_of("@.");
  if (split == std::string_view::npos) {
    split = argument.find_last_not_of("0123456789,");
    if (split != std::string_view::npos && split + 1 < argument.size()) {
      cutoffs = argument.substr(split + 1);
      name = argument.substr(0, split + 1);
      if (name.size() > 1 && (name.back() == '_' || name.back() == '-')) name.remove_suffix(1);
    }
  } else {
    name = argument.substr(0, split);
    cutoffs = argument.substr(split + 1);
  }
  const bool wholeCutoffs =
      !cutoffs.empty() && cutoffs.find_first_not_of("0123456789,") == std::string_view::npos;
  const FamilyEntry* entry = nearestFamily(name);
  if (entry == nullptr) return "";
  // A cutoff given to ndcg or map means their cut forms.
  if (wholeCutoffs && entry->family == MeasureFamily::kNdcg) entry = findFamily("ndcg_cut");
  if (wholeCutoffs && entry->family == MeasureFamily::kMap) entry = findFamily("map_cut");
  std::string suggestion(entry->name);
  if (wholeCutoffs && entry->cutoffs != Cutoffs::kNone) {
    suggestion += '.';
    suggestion.append(cutoffs);
  }
  return suggestion;
}

// The detail line of an unknown measure: the nearest name, when one is near,
// and every name -m takes.
std::string unknownMeasureDetail(std::string_view argument) {
  std::string detail;
  const std::string suggestion = suggestedMeasure(argument);
  if (!suggestion.empty() && suggestion != argument) detail = "did you mean '" + suggestion + "'? ";
  detail += "the measures are";
  const char* separator = " ";
  for (const FamilyEntry& entry : families()) {
    detail += separator;
    detail.append(entry.name);
    if (entry.cutoffs == Cutoffs::kOptional) detail += "[.k]";
    if (entry.cutoffs == Cutoffs::kList) detail += ".k";
    separator = ", ";
  }
  detail += ", all_trec (k a cutoff or a list: P.5,10)";
  return detail;
}

[[noreturn]] void failUnknown(std::string_view argument) {
  failWith({.kind = ErrorKind::kUnknownMeasure,
            .detail = unknownMeasureDetail(argument),
            .value = std::string(argument)});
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
