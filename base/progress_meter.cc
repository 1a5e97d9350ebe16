/*
 * Counts the items and bytes of a pass and repaints one terminal line from those counts. startPass
 * resets the counts and draws at once, advance counts each time but draws only when a redraw is
 * due, and finishPass erases the line. drawn_ links them: draw sets it and erase clears it, so
 * erasing twice writes nothing more. Without a stream the counts still run.
 */
#include "base/progress_meter.h"

#include <cstdio>

namespace toolchain {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMegabyte = 1e6;

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

// Keeps one column less than the given width; a width of 1 or less gives 79, as the default of 80
// does.
ProgressMeter::ProgressMeter(std::FILE* stream, int width)
    : stream_(stream), width_(width > 1 ? static_cast<size_t>(width - 1) : 79) {}

ProgressMeter::~ProgressMeter() { erase(); }

void ProgressMeter::startPass(std::string_view label, std::string_view unit, int64_t totalItems,
                              int64_t totalBytes) {
  label_ = std::string(label);
  unit_ = std::string(unit);
  items_ = 0;
  bytes_ = 0;
  total_items_ = totalItems;
  total_bytes_ = totalBytes;
  pass_start_ = Clock::now();
  if (active()) draw();
}

void ProgressMeter::advance(int64_t bytes) {
  ++items_;
  bytes_ += bytes;
  if (!active()) return;
  // After an erasure drawn_ is false, so the line comes back with the next item instead of waiting
  // out the interval.
  if (!drawn_ || Clock::now() - last_draw_ >= kRedrawInterval) draw();
}

void ProgressMeter::setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

void ProgressMeter::finishPass() {
  erase();
  // Cleared only after erase(), which writes the prefix back to the line; in the other order it
  // would be wiped from the console.
  prefix_.clear();
}

double ProgressMeter::secondsSinceStart() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string ProgressMeter::describe(std::string_view label, std::string_view unit, int64_t items,
                                    int64_t totalItems, int64_t bytes, int64_t totalBytes,
                                    double seconds) {
  std::string text(label);
  if (!unit.empty()) {
    text += ": ";
    text += std::to_string(items);
    if (totalItems > 0) text += "/" + std::to_string(totalItems);
    text += ' ';
    text += unit;
  }
  if (seconds > 0.0 && bytes > 0)
    text += ", " + fixed(static_cast<double>(bytes) / kMegabyte / seconds, 1) + " MB/s";
  text += ", " + fixed(seconds, 1) + " s";
  // The share done, by bytes when their total is known, else by items.
  double done = 0.0;
  if (totalBytes > 0) {
    done = static_cast<double>(bytes) / static_cast<double>(totalBytes);
  } else if (totalItems > 0) {
    done = static_cast<double>(items) / static_cast<double>(totalItems);
  }
  // Scales the elapsed time by the share left over the share done: 10 of 20 MB in 3 s gives 3 *
  // 0.5 / 0.5 = 3 s. The bounds prevent a division by zero and a negative time when more was done
  // than the total said.
  if (done > 0.0 && done <= 1.0) text += ", " + fixed(seconds * (1.0 - done) / done, 0) + " s left";
  return text;
}

void ProgressMeter::draw() {
  last_draw_ = Clock::now();
  const double seconds = std::chrono::duration<double>(last_draw_ - pass_start_).count();
  // The carriage return counts in line.size() but fills no column, hence the + 1 in the cut below.
  std::string line = "\r";
  if (!prefix_.empty()) line += prefix_ + "  ";
  line += describe(label_, unit_, items_, total_items_, bytes_, total_bytes_, seconds);
  // A line wider than the terminal would wrap, and "\r" would then redraw
  // only its last part.
  if (line.size() > width_ + 1) line.resize(width_ + 1);
  // Added after the cut so that the sequence itself is never shortened; it clears what a longer
  // earlier line left behind.
  line += "\x1b[K";
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressMeter::erase() {
  if (!drawn_ || stream_ == nullptr) return;
  // The prefix is the pass's own text and stays on the line.
  std::string line = "\r" + prefix_ + "\x1b[K";
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace toolchain
