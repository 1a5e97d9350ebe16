// ProgressMeter draws the live status line of a long pass on a terminal:
// what the pass is, items done (of how many, once that is known), megabytes
// per second, elapsed time and the estimated time left. It redraws at most 10
// times a second, in place ("\r" and erase to the end of the line), and
// erases its line when the pass ends. A meter made without a stream draws
// nothing and costs nothing, which is what programs use when standard error
// is not a terminal, so logs, pipes and tests see no progress at all.
//
// The meter is the program's live line: the driver that runs the passes owns
// it and hands it to whatever prints while a pass runs (printDetailLine, the
// walker's reportSkipped), which erase the line first. Nothing else knows
// which meter draws, so two meters never share state.
#ifndef BASE_PROGRESS_METER_H_
#define BASE_PROGRESS_METER_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace toolchain {

class ProgressMeter {
 public:
  // Draws on `stream` (null: draws nothing), cut to `width` columns.
  explicit ProgressMeter(std::FILE* stream = nullptr, int width = 80);
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;
  // Erases the line if it is still drawn.
  ~ProgressMeter();

  bool active() const { return stream_ != nullptr; }

  // Starts a pass named `label` ("pass 2/3 postings") over `totalItems`
  // items of `totalBytes` bytes; 0 for a total that is not known yet.
  // `unit` names the items ("documents").
  void startPass(std::string_view label, std::string_view unit, int64_t totalItems,
                 int64_t totalBytes);

  // One more item of `bytes` bytes is done; redraws when 100 ms have passed.
  void advance(int64_t bytes);

  // Text drawn before the meter's own on the same line (the pass's own
  // console counter when standard output is the same terminal); "" for none.
  void setPrefix(std::string prefix);

  // Erases the line; the pass is over.
  void finishPass();

  // Erases this meter's line if it is drawn, so that a message can be
  // printed on a clean line; the meter draws again at its next advance.
  // Like every operation, it must be called on the thread that drives the
  // meter.
  void eraseLine() { erase(); }

  int64_t items() const { return items_; }
  int64_t bytes() const { return bytes_; }
  // Seconds since the meter was made.
  double secondsSinceStart() const;

  // The line for a pass state: "<label>: <done>[/<total>] <unit>[, <MB/s>
  // MB/s], <elapsed> s[, <left> s left]". Without a unit the items are not
  // shown; without bytes no rate. The time left is estimated from the bytes
  // when their total is known, else from the items.
  static std::string describe(std::string_view label, std::string_view unit, int64_t items,
                              int64_t totalItems, int64_t bytes, int64_t totalBytes,
                              double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void draw();
  void erase();

  std::FILE* stream_;
  size_t width_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point pass_start_ = start_;
  Clock::time_point last_draw_{};
  std::string label_;
  std::string unit_;
  std::string prefix_;
  int64_t items_ = 0;
  int64_t total_items_ = 0;
  int64_t bytes_ = 0;
  int64_t total_bytes_ = 0;
  bool drawn_ = false;
};

}  // namespace toolchain

#endif  // BASE_PROGRESS_METER_H_
