/*
 * Finds the k best rows by walking the query's postings in row order, one cursor to a token. In
 * each turn rank() takes the least row of the essential cursors, tries to jump a whole run of
 * rows, checks the row against cheap bounds, and only then scores it in full. A better k-th score
 * raises the threshold and splits the cursors anew. Cursors only move forward, so rows must be
 * asked for in rising order. The walk's state lives in members, so an object serves one call at a
 * time.
 */
#include "ranking/max_score_ranking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ranking/top_k.h"

namespace toolchain {

namespace {

// The largest int32_t, so an exhausted cursor loses every std::min in nextRow() without a special
// case.
constexpr int32_t kNoRow = std::numeric_limits<int32_t>::max();

}  // namespace

std::optional<std::vector<RankedDocument>> MaxScoreRanking::rank(
    const std::vector<const TermRecord*>& terms, const TermPostings& termPostings, int32_t k,
    double floor) {
  if (!scorer_.boundsHold()) return std::nullopt;
  TopK best(static_cast<size_t>(std::max(k, 0)), postings_);
  if (k <= 0) return best.take();
  if (!openCursors(terms, termPostings)) return std::nullopt;
  slack_ = 1.0 + 1e-10 + 1e-15 * static_cast<double>(terms.size());
  order_.resize(cursors_.size());
  for (size_t c = 0; c < order_.size(); ++c) order_[c] = c;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](size_t x, size_t y) { return cursors_[x].bound < cursors_[y].bound; });
  non_essential_ = 0;
  pruning_ = floor > 0.0;
  threshold_ = pruning_ ? floor : 0.0;
  if (pruning_) partition();

  for (;;) {
    const int32_t row = nextRow();
    if (row == kNoRow) break;
    if (pruning_ && passOverRun(row)) continue;
    if (!pruning_ || isCandidate(row)) {
      const double score = fullScore(row);
      if (score > 0.0 && std::isfinite(score) && !(score < floor)) {
        best.offer(RankedDocument{row, score});
        // Splitting again is needed only when the k-th score has changed. The threshold only
        // rises, so a cursor that became non-essential stays so, and nextRow() can ignore it
        // though it lags behind.
        if (best.full() && !(pruning_ && best.worst().score == threshold_)) {
          pruning_ = true;
          threshold_ = best.worst().score;
          partition();
        }
      }
    }
    advancePast(row);
  }
  return best.take();
}

bool MaxScoreRanking::openCursors(const std::vector<const TermRecord*>& terms,
                                  const TermPostings& termPostings) {
  cursors_.clear();
  cursors_.reserve(terms.size());
  cursor_of_.assign(terms.size(), -1);
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::optional<PostingsFile::Term>& term = termPostings[i];
    if (!term.has_value() || term->blockCount == 0) continue;
    Cursor& cursor = cursors_.emplace_back();
    cursor.term = *term;
    cursor.prepared = scorer_.term(static_cast<double>(terms[i]->documentFrequency));
    cursor.entry = postings_.blockToDecode(cursor.term, 0);
    if (term->blockCount == 1) {
      // A term of one block is decoded at once: its bound is its largest
      // part.
      decode(cursor);
      const uint32_t count = cursor.entry.postings;
      // The skipping code reads firstRow and lastRow without looking at `rows`, so they are set
      // here from the decoded postings.
      cursor.entry.entry.firstRow = cursor.rows[0];
      cursor.entry.entry.lastRow = cursor.rows[count - 1];
      for (uint32_t p = 0; p < count; ++p) {
        if (cursor.counts[p] < 1 || lengths_.of(cursor.rows[p]) < 0) return false;
        cursor.bound = std::max(cursor.bound, cursor.parts[p]);
      }
      cursor.blockBound = cursor.bound;
      cursor.blockBoundKnown = true;
    } else {
      const PostingsFile::Statistics bounds = postings_.statistics(*term);
      if (bounds.minCount < 1 || bounds.minLength < 0) return false;
      // The largest count and the least length need not meet in one posting, but no part can
      // exceed the one they give together.
      cursor.bound =
          scorer_.part(cursor.prepared, bounds.maxCount, static_cast<double>(bounds.minLength));
    }
    cursor_of_[i] = static_cast<int32_t>(cursors_.size() - 1);
  }
  return true;
}

void MaxScoreRanking::decode(Cursor& c) const {
  postings_.decodeBlock(c.term, c.entry, c.rows, c.counts, c.weights);
  for (uint32_t i = 0; i < c.entry.postings; ++i) {
    c.parts[i] = scorer_.part(c.prepared, static_cast<double>(c.counts[i]),
                              static_cast<double>(lengths_.of(c.rows[i])));
  }
  c.decoded = true;
  c.position = 0;
}

// Leaves the cursor alone when its block already ends at or after `row`. Moving on drops the
// decoded flag and the cached bound, which belong to the old block.
bool MaxScoreRanking::reachBlock(Cursor& c, int32_t row) const {
  while (c.block < c.term.blockCount && c.entry.entry.lastRow < row) {
    ++c.block;
    c.decoded = false;
    c.blockBoundKnown = false;
    if (c.block < c.term.blockCount) c.entry = postings_.block(c.term, c.block);
  }
  return c.block < c.term.blockCount;
}

void MaxScoreRanking::seek(Cursor& c, int32_t row) const {
  if (!reachBlock(c, row)) return;
  // The scan below needs no end check: reachBlock() made sure that the block's last row is at or
  // after `row`.
  if (!c.decoded) decode(c);
  while (c.rows[c.position] < row) ++c.position;
}

int32_t MaxScoreRanking::currentRow(const Cursor& c) {
  if (c.block >= c.term.blockCount) return kNoRow;
  return c.decoded ? c.rows[c.position] : c.entry.entry.firstRow;
}

double MaxScoreRanking::blockBoundOf(Cursor& c) const {
  if (!c.blockBoundKnown) {
    const postings_layout::BlockEntry& entry = c.entry.entry;
    c.blockBound = scorer_.part(c.prepared, entry.maxCount, static_cast<double>(entry.minLength));
    c.blockBoundKnown = true;
  }
  return c.blockBound;
}

// Takes cursors while their summed bounds stay under the threshold: with bounds 1, 2 and 4 and
// threshold 3.5, the sums 1 and 3 fall short but 7 does not, so the first two are non-essential.
// If all fall short, nextRow() finds no row and the ranking ends.
void MaxScoreRanking::partition() {
  double sum = 0.0;
  non_essential_ = 0;
  while (non_essential_ < order_.size()) {
    sum += cursors_[order_[non_essential_]].bound;
    if (!(sum * slack_ < threshold_)) break;
    ++non_essential_;
  }
}

int32_t MaxScoreRanking::nextRow() const {
  int32_t row = kNoRow;
  for (size_t e = non_essential_; e < order_.size(); ++e) {
    row = std::min(row, currentRow(cursors_[order_[e]]));
  }
  return row;
}

bool MaxScoreRanking::passOverRun(int32_t row) {
  // No row from `row` to `last` scores above the bounds of the blocks that
  // may hold it: when they fall short, those rows are passed over without
  // decoding their blocks.
  int32_t last = kNoRow;
  double bound = 0.0;
  for (size_t e = non_essential_; e < order_.size(); ++e) {
    Cursor& c = cursors_[order_[e]];
    if (c.block >= c.term.blockCount) continue;
    bound += blockBoundOf(c);
    last = std::min(last, c.entry.entry.lastRow);
  }
  for (size_t e = 0; e < non_essential_; ++e) {
    Cursor& c = cursors_[order_[e]];
    if (!reachBlock(c, row)) continue;
    if (c.entry.entry.firstRow <= row) {
      bound += blockBoundOf(c);
      last = std::min(last, c.entry.entry.lastRow);
    } else {
      // This block starts after `row` and adds nothing before its first row: if that is 151, the
      // run can reach no further than 150.
      last = std::min(last, c.entry.entry.firstRow - 1);
    }
  }
  if (!(bound * slack_ < threshold_)) return false;
  // `last` is at least `row`, since the blocks counted above end there or later, so the walk moves
  // on.
  for (size_t e = non_essential_; e < order_.size(); ++e) seek(cursors_[order_[e]], last + 1);
  return true;
}

bool MaxScoreRanking::isCandidate(int32_t row) {
  double bound = 0.0;
  for (size_t e = non_essential_; e < order_.size(); ++e) {
    Cursor& c = cursors_[order_[e]];
    if (currentRow(c) != row) continue;
    seek(c, row);
    bound += c.parts[c.position];
  }
  for (size_t e = 0; e < non_essential_ && bound * slack_ < threshold_; ++e) {
    Cursor& c = cursors_[order_[e]];
    if (reachBlock(c, row) && c.entry.entry.firstRow <= row) bound += blockBoundOf(c);
  }
  return !(bound * slack_ < threshold_);
}

// Going by cursor_of_ rather than order_ keeps the additions in token order, on which the last
// bits of a floating-point sum depend.
double MaxScoreRanking::fullScore(int32_t row) {
  double score = 0.0;
  for (const int32_t index : cursor_of_) {
    if (index < 0) continue;
    Cursor& c = cursors_[static_cast<size_t>(index)];
    seek(c, row);
    if (currentRow(c) == row) score += 1.0 * c.parts[c.position];
  }
  return score;
}

// Non-essential cursors stay behind and catch up when a later row is checked or scored.
void MaxScoreRanking::advancePast(int32_t row) {
  for (size_t e = non_essential_; e < order_.size(); ++e) {
    Cursor& c = cursors_[order_[e]];
    if (currentRow(c) == row) seek(c, row + 1);
  }
}

}  // namespace toolchain
