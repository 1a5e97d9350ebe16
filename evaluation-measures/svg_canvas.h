// SvgCanvas builds a self-contained SVG document (no scripts, no external
// styles or fonts) element by element. Coordinates are pixels of the drawing,
// y growing downwards; numbers are written with two decimals. Every text goes
// through escapeMarkup, so file names and query ids may hold any bytes.
#ifndef EVALUATION_SVG_CANVAS_H_
#define EVALUATION_SVG_CANVAS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolchain {

class SvgCanvas {
 public:
  using Point = std::pair<double, double>;

  // A white drawing of `width` x `height` pixels.
  SvgCanvas(int width, int height);

  // A straight line; `attributes` (stroke and the like) go into the element
  // as they are, e.g. `stroke="#999" stroke-dasharray="2 2"`.
  void line(Point from, Point to, std::string_view attributes);
  // A text whose (x, y) is its anchor point; `anchor` is start, middle or end.
  void text(Point at, std::string_view content, std::string_view anchor,
            std::string_view attributes = "");
  // A polyline through `points` as one path element (no fill).
  void path(const std::vector<Point>& points, std::string_view attributes);
  // A filled rectangle with its upper left corner at `corner`; `tooltip`
  // (when not empty) becomes its title, which browsers show on hover.
  void rect(Point corner, double width, double height, std::string_view attributes,
            std::string_view tooltip = "");
  // A marker of `shape` (0 circle, 1 square, 2 triangle, 3 diamond, 4 cross,
  // then again) centred on `at`, `size` pixels across.
  void marker(int shape, Point at, double size, std::string_view colour);

  // The finished document.
  std::string finish() const;

 private:
  void appendNumber(double value);
  void appendPoint(Point p);
  // Appends ` name="value"`, the value as appendNumber writes it.
  void appendNumberAttribute(std::string_view name, double value);

  int width_;
  int height_;
  std::string body_;
};

}  // namespace toolchain

#endif  // EVALUATION_SVG_CANVAS_H_
