#include "retrieval/query_weighting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace toolchain {

QueryWeighting::QueryWeighting(VocabularyView vocabulary, const Thesaurus& thesaurus,
                               int32_t documentCount, float logDocumentCount, int32_t irMethod,
                               int32_t weightMethod)
    : vocabulary_(std::move(vocabulary)),
      thesaurus_(thesaurus),
      document_count_(documentCount),
      log_document_count_(logDocumentCount),
      ir_method_(static_cast<IrMethod>(irMethod)),
      weight_method_(static_cast<WeightMethod>(weightMethod)) {}

float QueryWeighting::weighTerm(float tf, float largestCount, float df, int64_t queryLength) const {
  // Without documents no term can be told apart from another.
  if (document_count_ == 0) return 0.0f;
  const double logN = static_cast<double>(log_document_count_);
  const double tfD = static_cast<double>(tf);
  const double dfD = static_cast<double>(df);
  const double qlen = static_cast<double>(queryLength);
  const double avgqlen = static_cast<double>(average_query_length_);
  double w = 0.0;
  switch (weight_method_) {
    case WeightMethod::kTfIdf:
      w = tfD / static_cast<double>(largestCount) * (logN - std::log(dfD));
      break;
    case WeightMethod::kBm25: {
      const double n = static_cast<double>(document_count_);
      const double dfCapped = dfD > n ? n : dfD;
      w = std::log((n - dfCapped + 0.5) / (dfCapped + 0.5)) * tfD /
          (1.5 * qlen / avgqlen + 0.5 + tfD);
      break;
    }
    case WeightMethod::kLogCountPivoted:
      w = (1.0 + std::log(tfD)) * (logN - std::log(dfD)) / (0.2 * qlen / avgqlen + 0.8);
      break;
    default:
      // A number that names no formula, which the command lines refuse.
      return 0.0f;
  }
  const float weight = static_cast<float>(w);
  return std::isfinite(weight) ? weight : 0.0f;
}

void QueryWeighting::addPhrases(const std::vector<std::string_view>& raw, TokenList& queryTokens,
                                SparseVector& vector, std::vector<WeighedToken>& walk,
                                std::deque<std::string>& phrases) const {
  const size_t n = raw.size();
  if (n == 0) return;
  // hits[L] collects the windows of L tokens that the vocabulary knows, by
  // start position, so the hits can be taken length by length as the
  // weighting order requires while the trie is descended only once per start
  // (a window's key extends the key of the shorter window at that start).
  struct Hit {
    size_t start;
    size_t length;
    const TermRecord* record;
  };
  std::vector<Hit> hits[kLongestPhrase + 1];
  for (size_t start = 0; start < n; ++start) {
    VocabularyView::Position position = vocabulary_.rootPosition();
    const size_t longest = std::min<size_t>(kLongestPhrase, n - start);
    for (size_t length = 1; length <= longest && position.valid(); ++length) {
      if (length > 1) position = vocabulary_.descend(position, " ");
      position = vocabulary_.descend(position, raw[start + length - 1]);
      // A window of `length` tokens exists for that length when the list is
      // longer; the whole list (length == n) is the window of every length
      // from max(n, 2) to 8.
      const bool inner = length >= kShortestPhrase && length < n;
      const bool whole = length == n;
      if (!inner && !whole) continue;
      const TermRecord* record = vocabulary_.recordAt(position);
      if (termIdOf(record) == -1) continue;
      const Hit hit{start, length, record};
      if (inner) {
        hits[length].push_back(hit);
      } else {
        for (size_t l = std::max<size_t>(n, kShortestPhrase); l <= kLongestPhrase; ++l) {
          hits[l].push_back(hit);
        }
      }
    }
  }
  for (int length = kShortestPhrase; length <= kLongestPhrase; ++length) {
    for (const Hit& hit : hits[length]) {
      std::string& key = phrases.emplace_back(raw[hit.start]);
      for (size_t i = 1; i < hit.length; ++i) {
        key.push_back(' ');
        key.append(raw[hit.start + i]);
      }
      queryTokens.append(kQueryPhraseToken, key, 1.0f);
      vector.add(hit.record->termId, true);
      walk.push_back(WeighedToken{key, hit.record});
    }
  }
}

QueryVector QueryWeighting::buildQueryVector(TokenList& queryTokens, TokenList& rawTokens,
                                             std::string& console) const {
  QueryVector result;
  if (queryTokens.isEmpty()) {
    console += "Query list empty after stopword removal and stemming\n";
    return result;
  }
  SparseVector& vector = result.vector;
  int64_t queryTokenCount = 0;      // qlen: processed tokens, terms or not
  std::vector<WeighedToken> walk;   // the query token list in order, terms only
  std::deque<std::string> phrases;  // keys of the phrase hits (stable for walk)

  // Single terms, in list order.
  queryTokens.rewind();
  do {
    ++queryTokenCount;
    const std::string& text = *queryTokens.currentText();
    const TermRecord* record = vocabulary_.findTerm(text);
    if (termIdOf(record) == -1) continue;
    vector.add(record->termId, false);
    result.singleTerms.push_back(record);
    walk.push_back(WeighedToken{text, record});
  } while (queryTokens.next());

  // Phrases of the raw tokens.
  std::vector<std::string_view> raw;
  if (!rawTokens.isEmpty()) {
    rawTokens.rewind();
    do {
      raw.push_back(*rawTokens.currentText());
    } while (rawTokens.next());
  }
  addPhrases(raw, queryTokens, vector, walk, phrases);

  if (vector.empty()) return result;
  const float largestCount = static_cast<float>(vector.maxCount());

  // Weighting, in the order of the query token list (phrases last). A term
  // whose weight is not positive is weighted again at its next token.
  const bool selectedOnly = weighsSelectedTermsOnly(ir_method_);
  float sumOfSquares = 0.0f;
  for (const WeighedToken& token : walk) {
    const int32_t id = token.record->termId;
    float df = static_cast<float>(token.record->documentFrequency);
    if (df == 0.0f) df = 1.0f;
    vector.find(id);
    if (vector.currentWeight() > 0.0f) continue;
    const float tf = static_cast<float>(vector.currentCount());
    float w = 0.0f;
    if (!selectedOnly) {
      w = weighTerm(tf, largestCount, df, queryTokenCount);
    } else if (token.record->selected) {
      console += token.text;
      console += "  ";
      w = weighTerm(tf, largestCount, df, queryTokenCount);
    }
    if (!thesaurus_.hasSynonyms(id)) sumOfSquares = static_cast<float>(sumOfSquares + w * w);
    vector.setWeight(w);
  }

  // A vector without length keeps its weights as they are.
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(sumOfSquares)));
  if (norm > 0.0f) {
    for (bool more = vector.first(); more; more = vector.next()) {
      vector.setWeight(vector.currentWeight() / norm);
    }
  }
  return result;
}

}  // namespace toolchain
