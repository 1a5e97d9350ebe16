/*
 * Writes an SVG document as text. Each drawing call appends its element to body_ at once, so
 * elements are painted in the order of the calls, later ones over earlier ones. finish wraps body_
 * in the header, a white background and the closing tag without changing it, so drawing may go on
 * afterwards. Text content and tooltips are escaped, but attributes, anchors and colours are
 * appended as given, so callers must pass well-formed markup there.
 */
#include "evaluation-measures/svg_canvas.h"

#include <charconv>
#include <cmath>

#include "base/markup_text.h"

namespace toolchain {

SvgCanvas::SvgCanvas(int width, int height) : width_(width), height_(height) {}

void SvgCanvas::appendNumber(double value) {
  // Coordinates of a drawing of a few hundred pixels: a handful of bytes.
  char digits[64];
  // to_chars would write "nan" or "inf", which are not SVG numbers, so such a coordinate becomes
  // 0.
  if (!std::isfinite(value)) value = 0.0;
  // "-0.00" reads badly; a rounded zero is written as "0.00".
  if (std::fabs(value) < 0.005) value = 0.0;
  // to_chars ignores the locale and writes a decimal point; a decimal comma would clash with the
  // comma that appendPoint puts between x and y.
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  body_.append(digits, result.ptr);
}

void SvgCanvas::appendPoint(Point p) {
  appendNumber(p.first);
  body_ += ',';
  appendNumber(p.second);
}

void SvgCanvas::appendNumberAttribute(std::string_view name, double value) {
  body_ += ' ';
  body_.append(name);
  body_ += "=\"";
  appendNumber(value);
  body_ += '"';
}

void SvgCanvas::line(Point from, Point to, std::string_view attributes) {
  body_ += "<line";
  appendNumberAttribute("x1", from.first);
  appendNumberAttribute("y1", from.second);
  appendNumberAttribute("x2", to.first);
  appendNumberAttribute("y2", to.second);
  body_ += ' ';
  body_.append(attributes);
  body_ += "/>\n";
}

void SvgCanvas::text(Point at, std::string_view content, std::string_view anchor,
                     std::string_view attributes) {
  body_ += "<text";
  appendNumberAttribute("x", at.first);
  appendNumberAttribute("y", at.second);
  body_ += " text-anchor=\"";
  body_.append(anchor);
  body_ += "\"";
  if (!attributes.empty()) {
    body_ += ' ';
    body_.append(attributes);
  }
  body_ += '>';
  body_ += escapeMarkup(content);
  body_ += "</text>\n";
}

void SvgCanvas::path(const std::vector<Point>& points, std::string_view attributes) {
  body_ += "<path d=\"";
  // The first point moves the pen and the others draw lines to it: (1, 2) and (3, 4) give
  // "M1.00,2.00 L3.00,4.00".
  for (size_t i = 0; i < points.size(); ++i) {
    body_ += i == 0 ? "M" : " L";
    appendPoint(points[i]);
  }
  // SVG fills a path with black by default, so without this the area enclosed by a curve would be
  // painted.
  body_ += "\" fill=\"none\" ";
  body_.append(attributes);
  body_ += "/>\n";
}

void SvgCanvas::rect(Point corner, double width, double height, std::string_view attributes,
                     std::string_view tooltip) {
  body_ += "<rect";
  appendNumberAttribute("x", corner.first);
  appendNumberAttribute("y", corner.second);
  appendNumberAttribute("width", width);
  appendNumberAttribute("height", height);
  body_ += ' ';
  body_.append(attributes);
  // The tooltip is a child element, so the rectangle can close itself only when there is none.
  if (tooltip.empty()) {
    body_ += "/>\n";
    return;
  }
  body_ += "><title>";
  body_ += escapeMarkup(tooltip);
  body_ += "</title></rect>\n";
}

void SvgCanvas::marker(int shape, Point at, double size, std::string_view colour) {
  const double r = size / 2.0;
  const double x = at.first;
  const double y = at.second;
  std::string fill = "fill=\"";
  fill.append(colour);
  fill += '"';
  auto polygon = [&](const std::vector<Point>& corners) {
    body_ += "<polygon points=\"";
    for (size_t i = 0; i < corners.size(); ++i) {
      if (i > 0) body_ += ' ';
      appendPoint(corners[i]);
    }
    body_ += "\" ";
    body_ += fill;
    body_ += "/>\n";
  };
  // Shapes repeat after five, so shape 7 is drawn as 2, the triangle.
  switch (shape % 5) {
    case 0:
      body_ += "<circle";
      appendNumberAttribute("cx", x);
      appendNumberAttribute("cy", y);
      appendNumberAttribute("r", r);
      body_ += ' ';
      body_ += fill;
      body_ += "/>\n";
      break;
    case 1:
      rect({x - r, y - r}, size, size, fill);
      break;
    case 2:
      polygon({{x, y - r * 1.15}, {x + r * 1.15, y + r}, {x - r * 1.15, y + r}});
      break;
    case 3:
      // The factor lets the corners reach past r, since a diamond with corners at r would look
      // smaller than the square: at size 8 they lie 5.2 pixels from the centre.
      polygon({{x, y - r * 1.3}, {x + r * 1.3, y}, {x, y + r * 1.3}, {x - r * 1.3, y}});
      break;
    default: {
      // Half the thickness of an arm: at size 8, r is 4 and t is 1.6, so the arms are 3.2 pixels
      // thick. The twelve corners run clockwise from the upper corner of the left arm's end.
      const double t = r * 0.4;
      polygon({{x - r, y - t},
               {x - t, y - t},
               {x - t, y - r},
               {x + t, y - r},
               {x + t, y - t},
               {x + r, y - t},
               {x + r, y + t},
               {x + t, y + t},
               {x + t, y + r},
               {x - t, y + r},
               {x - t, y + t},
               {x - r, y + t}});
      break;
    }
  }
}

std::string SvgCanvas::finish() const {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " +
      std::to_string(width_) + " " + std::to_string(height_) +
      "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\">\n"
      "<rect x=\"0\" y=\"0\" width=\"" +
      std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" fill=\"white\"/>\n";
  // The body follows the white rectangle, which would otherwise cover the drawing.
  out += body_;
  out += "</svg>\n";
  return out;
}

}  // namespace toolchain
