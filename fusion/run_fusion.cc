#include "fusion/run_fusion.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text_hash.h"
#include "base/white_space.h"

namespace toolchain {

namespace {

// The parts a document has gathered from the runs so far.
struct Gathered {
  double sum = 0;
  int runs = 0;
};

// The normalised scores of `ranking`, in its order: min-max over the
// ranking's own scores; all 1 when they are all equal.
std::vector<double> normalisedScores(const std::vector<const FusionRun::Line*>& ranking) {
  std::vector<double> scores;
  scores.reserve(ranking.size());
  if (ranking.empty()) return scores;
  // The ranking is by score, best first.
  const double high = ranking.front()->score;
  const double low = ranking.back()->score;
  const double range = high - low;
  for (const FusionRun::Line* line : ranking) {
    if (range == 0) {
      scores.push_back(1);
    } else if (std::isfinite(range)) {
      scores.push_back((line->score - low) / range);
    } else {
      // Scores near both ends of the double range: their difference
      // overflows, the halves' does not.
      scores.push_back((line->score / 2 - low / 2) / (high / 2 - low / 2));
    }
  }
  return scores;
}

}  // namespace

FusionRun fuseRuns(const std::vector<FusionRun>& runs, const FusionSettings& settings) {
  if (settings.depth == 0) throw std::invalid_argument("fusion depth must be at least 1");
  if (!(settings.rrfK >= 0) || !std::isfinite(settings.rrfK)) {
    throw std::invalid_argument("the RRF k must be a finite number of at least 0");
  }
  // The queries in the order they first appear.
  std::vector<std::string_view> queryIds;
  std::unordered_map<std::string_view, bool, TextHash, std::equal_to<>> known;
  for (const FusionRun& run : runs) {
    for (const FusionRun::Query& query : run.queries()) {
      if (known.emplace(query.id, true).second) queryIds.push_back(query.id);
    }
  }
  FusionRun fused;
  for (std::string_view queryId : queryIds) {
    std::unordered_map<std::string_view, Gathered, TextHash, std::equal_to<>> gathered;
    for (const FusionRun& run : runs) {
      const FusionRun::Query* query = run.find(queryId);
      if (query == nullptr) continue;
      std::vector<const FusionRun::Line*> ranking = FusionRun::ranking(*query);
      if (ranking.size() > settings.depth) ranking.resize(settings.depth);
      const std::vector<double> normalised =
          settings.method == FusionMethod::kRrf ? std::vector<double>() : normalisedScores(ranking);
      for (size_t place = 0; place < ranking.size(); ++place) {
        Gathered& document = gathered[ranking[place]->docno];
        if (settings.method == FusionMethod::kRrf) {
          document.sum += 1.0 / (settings.rrfK + static_cast<double>(place + 1));
        } else {
          document.sum += normalised[place];
        }
        ++document.runs;
      }
    }
    std::vector<FusionRun::Line> lines;
    lines.reserve(gathered.size());
    for (const auto& [docno, document] : gathered) {
      const double score = settings.method == FusionMethod::kCombMnz
                               ? document.sum * static_cast<double>(document.runs)
                               : document.sum;
      lines.push_back(FusionRun::Line{std::string(docno), score});
    }
    std::sort(lines.begin(), lines.end(), [](const FusionRun::Line& a, const FusionRun::Line& b) {
      if (a.score != b.score) return a.score > b.score;
      return a.docno > b.docno;
    });
    if (lines.size() > settings.depth) lines.resize(settings.depth);
    for (const FusionRun::Line& line : lines) fused.add(queryId, line.docno, line.score);
  }
  return fused;
}

namespace {

// The fewest significant digits, from 6, with which every two neighbouring
// different scores of `lines` print as texts that read back (as evaluate
// reads a score) as different numbers, so the printed run ranks as `lines`
// do; 17 digits tell every two doubles apart.
int scoreDigits(const std::vector<FusionRun::Line>& lines) {
  std::string previous;
  std::string current;
  for (int digits = 6; digits < 17; ++digits) {
    bool distinct = true;
    for (size_t i = 1; i < lines.size() && distinct; ++i) {
      if (lines[i].score == lines[i - 1].score) continue;
      previous.clear();
      current.clear();
      appendGeneral(previous, lines[i - 1].score, digits);
      appendGeneral(current, lines[i].score, digits);
      distinct = parseLeadingReal(previous) != parseLeadingReal(current);
    }
    if (distinct) return digits;
  }
  return 17;
}

}  // namespace

std::string formatTrecRun(const FusionRun& run, std::string_view tag) {
  if (tag.empty() || std::any_of(tag.begin(), tag.end(), isWhiteSpace)) {
    throw std::invalid_argument("a run tag must be one field without white space");
  }
  std::string out;
  for (const FusionRun::Query& query : run.queries()) {
    const int digits = scoreDigits(query.lines);
    long rank = 0;
    for (const FusionRun::Line& line : query.lines) {
      out += query.id;
      out += " Q0 ";
      out += line.docno;
      out += ' ';
      appendInteger(out, ++rank);
      out += ' ';
      appendGeneral(out, line.score, digits);
      out += ' ';
      out += tag;
      out += '\n';
    }
  }
  return out;
}

}  // namespace toolchain
