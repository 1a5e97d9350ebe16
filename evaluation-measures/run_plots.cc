/*
 * Turns evaluation results into two SVG drawings that share one plot area. Each plot function maps
 * data values to pixels with a small lambda (at or yOf), draws the grid, ticks and axes first and
 * the data after them, so that the data lies on top, and returns the text of the finished canvas.
 * Labels and tooltips get their numbers from fixed, and signedDifference builds on it for values
 * too small for four decimals. Nothing is kept between calls, since each one makes its own canvas.
 */
#include "evaluation-measures/run_plots.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "evaluation-measures/svg_canvas.h"

namespace toolchain {

namespace {

// Colours that stay apart for colour-blind readers (Okabe and Ito), then grey.
constexpr const char* kColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#999999"};
constexpr int kColourCount = sizeof kColours / sizeof kColours[0];

// Plot area of both drawings, in pixels.
constexpr double kLeft = 70.0;
constexpr double kTop = 60.0;
constexpr double kWidth = 480.0;
constexpr double kHeight = 360.0;
// Pixel y grows downwards, so the bottom edge is the larger number: 60 + 360 = 420.
constexpr double kBottom = kTop + kHeight;
constexpr int kCanvasWidth = 600;

// `value` with `decimals` decimals (a few bytes: plotted values are small).
std::string fixed(double value, int decimals, bool sign = false) {
  char digits[64];
  auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  std::string text(digits, result.ptr);
  // A small negative value can round to a zero with a minus, as -0.00001 does at four decimals,
  // and the minus is dropped here. The three texts match the 1, 2 and 4 decimals asked for in this
  // file; another precision needs its own text.
  if (text == "-0.0" || text == "-0.00" || text == "-0.0000") text.erase(0, 1);
  // This runs after the minus is dropped, so a rounded negative zero gets a plus here, as does an
  // exact zero.
  if (sign && text[0] != '-') text.insert(0, "+");
  return text;
}

// A difference with its sign: four decimals, or, when those would show only
// zeros, two significant digits in exponent form ("-3.5e-05"), so the text
// never reads as 0 or with the wrong sign.
std::string signedDifference(double value) {
  std::string text = fixed(value, 4, true);
  // Text made only of signs, zeros and the point means that rounding hid the value: -3.5e-5
  // arrives here as "+0.0000" and goes on to the exponent form. An exact zero keeps its four
  // decimals.
  if (value == 0.0 || text.find_first_not_of("+-0.") != std::string::npos) return text;
  char digits[64];
  auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 1);
  std::string small(digits, result.ptr);
  // to_chars writes a minus by itself but no plus, so only gains need one added.
  if (value > 0) small.insert(0, "+");
  return small;
}

std::string strokeOf(const char* colour, double width) {
  return std::string("stroke=\"") + colour + "\" stroke-width=\"" + fixed(width, 1) + "\"";
}

void drawTitle(SvgCanvas& canvas, const std::string& title, const std::string& subtitle) {
  canvas.text({kCanvasWidth / 2.0, 24.0}, title, "middle", "font-size=\"15\" font-weight=\"bold\"");
  canvas.text({kCanvasWidth / 2.0, 44.0}, subtitle, "middle", "fill=\"#444\"");
}

}  // namespace

std::string precisionRecallPlot(const std::vector<PlotCurve>& runs, std::string_view qrelsName,
                                int64_t queryCount) {
  // The height grows by one legend row of 22 pixels per run: the legend starts at 420 + 56 = 476,
  // so two runs give 476 + 44 + 10 = 530 pixels.
  const int legendTop = static_cast<int>(kBottom) + 56;
  SvgCanvas canvas(kCanvasWidth, legendTop + 22 * static_cast<int>(runs.size()) + 10);
  drawTitle(canvas, "Interpolated precision-recall",
            std::string(qrelsName) + ", " + std::to_string(queryCount) +
                (queryCount == 1 ? " query" : " queries"));
  // Maps both values from 0..1 to pixels, with precision flipped because y grows downwards: recall
  // 0.5 at precision 1 lands on (310, 60).
  auto at = [](double recall, double precision) {
    return SvgCanvas::Point{kLeft + recall * kWidth, kBottom - precision * kHeight};
  };
  // Counting in whole numbers and dividing keeps rounding errors from adding up, so the last tick
  // is exactly 1.0.
  for (int i = 0; i <= 10; ++i) {
    const double v = i / 10.0;
    const std::string label = fixed(v, 1);
    canvas.line(at(v, 0.0), at(v, 1.0), "stroke=\"#e4e4e4\"");
    canvas.line(at(0.0, v), at(1.0, v), "stroke=\"#e4e4e4\"");
    canvas.line(at(v, 0.0), {at(v, 0.0).first, kBottom + 5}, "stroke=\"#333\"");
    canvas.line(at(0.0, v), {kLeft - 5, at(0.0, v).second}, "stroke=\"#333\"");
    canvas.text({at(v, 0.0).first, kBottom + 19}, label, "middle");
    canvas.text({kLeft - 8, at(0.0, v).second + 4}, label, "end");
  }
  canvas.line(at(0.0, 0.0), at(1.0, 0.0), "id=\"x-axis\" stroke=\"#333\"");
  canvas.line(at(0.0, 0.0), at(0.0, 1.0), "id=\"y-axis\" stroke=\"#333\"");
  canvas.text({kLeft + kWidth / 2, kBottom + 38}, "recall", "middle");
  canvas.text({20, kTop + kHeight / 2}, "precision", "middle",
              "transform=\"rotate(-90 20 " + fixed(kTop + kHeight / 2, 2) + ")\"");

  for (size_t r = 0; r < runs.size(); ++r) {
    // Colours repeat after 8 runs and marker shapes after 5, so a pair of colour and shape comes
    // back only after 40 runs.
    const char* colour = kColours[r % kColourCount];
    const int shape = static_cast<int>(r);
    std::vector<SvgCanvas::Point> points;
    points.reserve(kRecallLevels);
    for (int i = 0; i < kRecallLevels; ++i) {
      points.push_back(at(recallLevel(i), runs[r].curve[static_cast<size_t>(i)]));
    }
    canvas.path(points, strokeOf(colour, 2.0));
    for (const SvgCanvas::Point& point : points) canvas.marker(shape, point, 8.0, colour);

    // The legend row repeats the look of the curve: a 30 pixel piece of the line with the marker
    // at its middle.
    const double y = legendTop + 22.0 * static_cast<double>(r);
    canvas.line({kLeft, y}, {kLeft + 30, y}, strokeOf(colour, 2.0));
    canvas.marker(shape, {kLeft + 15, y}, 8.0, colour);
    canvas.text({kLeft + 40, y + 4}, runs[r].label, "start");
  }
  return canvas.finish();
}

std::string queryDifferencePlot(std::vector<QueryDifference> differences,
                                std::string_view firstLabel, std::string_view secondLabel) {
  // The vector is a parameter by value, so the caller's order is untouched. std::sort is not
  // stable, so without the comparison of ids the bars of equal differences could stand in any
  // order.
  std::sort(differences.begin(), differences.end(),
            [](const QueryDifference& a, const QueryDifference& b) {
              if (a.difference != b.difference) return a.difference > b.difference;
              return a.queryId < b.queryId;
            });
  int wins = 0;
  int losses = 0;
  double largest = 0.0;
  for (const QueryDifference& d : differences) {
    if (d.difference > 0) ++wins;
    if (d.difference < 0) ++losses;
    largest = std::max(largest, std::fabs(d.difference));
  }
  const int ties = static_cast<int>(differences.size()) - wins - losses;
  // The scale runs from -top to +top, top a multiple of 0.1 (at most 1).
  const double top = std::clamp(std::ceil(largest * 10.0 - 1e-9) / 10.0, 0.1, 1.0);
  // With a largest difference of 0.25, top is ceil(2.5) / 10 = 0.3 and the step 0.05. The 1e-9
  // taken off before ceil keeps a product just above a whole number from adding another tenth. The
  // lower limit of 0.1 keeps yOf from dividing by zero when there are no differences or all are 0.
  const double step = top <= 0.4 ? 0.05 : 0.1;

  SvgCanvas canvas(kCanvasWidth, static_cast<int>(kBottom) + 50);
  drawTitle(canvas,
            "Average precision per query: " + std::string(secondLabel) + " \xE2\x88\x92 " +
                std::string(firstLabel),
            std::to_string(differences.size()) + " queries: " + std::to_string(wins) + " better, " +
                std::to_string(losses) + " worse, " + std::to_string(ties) + " equal");
  const double zero = kTop + kHeight / 2;
  // The zero line is at 60 + 180 = 240; with top 0.3, a value of 0.25 lies 150 pixels above it, at
  // y = 90.
  auto yOf = [&](double value) { return zero - value / top * (kHeight / 2); };
  // The quotient can fall just short of a whole number, and a plain cast would then lose the
  // outermost tick on both sides.
  const int tickCount = static_cast<int>(std::lround(top / step));
  for (int i = -tickCount; i <= tickCount; ++i) {
    const double v = i * step;
    canvas.line({kLeft, yOf(v)}, {kLeft + kWidth, yOf(v)},
                i == 0 ? "stroke=\"#333\"" : "stroke=\"#e4e4e4\"");
    canvas.line({kLeft - 5, yOf(v)}, {kLeft, yOf(v)}, "stroke=\"#333\"");
    canvas.text({kLeft - 8, yOf(v) + 4}, fixed(v, 2, i != 0), "end");
  }
  canvas.line({kLeft, kTop}, {kLeft, kBottom}, "id=\"y-axis\" stroke=\"#333\"");
  canvas.text({20, zero}, "AP difference", "middle",
              "transform=\"rotate(-90 20 " + fixed(zero, 2) + ")\"");
  canvas.text({kLeft + kWidth / 2, kBottom + 24}, "queries, from largest gain to largest loss",
              "middle");

  // The bars share the 480 pixels evenly. Up to 120 queries a bar is at least 4 pixels wide and
  // gives up 1 pixel as a gap; with more queries the bars touch. Without queries the width is 0
  // and the loop below draws nothing.
  const double barWidth =
      differences.empty() ? 0.0 : kWidth / static_cast<double>(differences.size());
  // A gap between bars only where there is room for one.
  const double gap = barWidth >= 4.0 ? 1.0 : 0.0;
  for (size_t i = 0; i < differences.size(); ++i) {
    const double value = differences[i].difference;
    // A tie gets no bar but still uses up its index, so ties show as an empty stretch between
    // gains and losses.
    if (value == 0.0) continue;
    const double x = kLeft + barWidth * static_cast<double>(i) + gap / 2;
    // A rectangle is given by its upper edge and a height that must not be negative: a gain starts
    // at its own value and reaches down to the zero line, a loss starts at the zero line.
    const double y = value > 0 ? yOf(value) : zero;
    const char* fill = value > 0 ? "fill=\"#009E73\"" : "fill=\"#D55E00\"";
    canvas.rect({x, y}, barWidth - gap, std::fabs(yOf(value) - zero), fill,
                differences[i].queryId + ": " + signedDifference(value));
  }
  return canvas.finish();
}

}  // namespace toolchain
