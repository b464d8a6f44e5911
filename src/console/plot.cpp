#include "console/plot.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vuzad::console {
namespace {

struct Range {
    double low;
    double high;
};

// A range of positive length. A single value widens by 1% of itself (by 1 at
// zero) each way; bounds that are not finite give [0, 1].
Range widened(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {0.0, 1.0};
    if (high < low) std::swap(low, high);
    if (low < high) return {low, high};
    const double margin = low == 0.0 ? 1.0 : std::fabs(low) * 0.01;
    return {low - margin, low + margin};
}

bool is_finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::optional<Range> y_range(std::span<const Point> points) {
    std::optional<Range> range;
    for (const Point& p : points) {
        if (!is_finite(p)) continue;
        if (!range) range = Range{p.y, p.y};
        range->low = std::min<double>(range->low, p.y);
        range->high = std::max<double>(range->high, p.y);
    }
    if (range) range = widened(range->low, range->high);
    return range;
}

// The part of the segment inside [0, x_limit] x [0, y_limit], if any. Each
// end outside is moved onto the edge it crosses (Cohen-Sutherland), so that a
// far end never costs the near one its precision. Rounding can leave an end a
// hair outside after the rounds exact arithmetic needs; the caller clamps it.
bool clip(double& x0, double& y0, double& x1, double& y1, double x_limit, double y_limit) {
    enum : unsigned { left = 1, right = 2, above = 4, below = 8 };
    auto outside = [&](double x, double y) {
        return (x < 0.0 ? left : x > x_limit ? right : 0u) | (y < 0.0 ? above : y > y_limit ? below : 0u);
    };
    for (int pass = 0; pass < 8; ++pass) {
        const unsigned code0 = outside(x0, y0);
        const unsigned code1 = outside(x1, y1);
        if ((code0 | code1) == 0) return true;
        if ((code0 & code1) != 0) return false;
        const unsigned code = code0 != 0 ? code0 : code1;
        double& x = code0 != 0 ? x0 : x1;
        double& y = code0 != 0 ? y0 : y1;
        if ((code & (left | right)) != 0) {
            const double edge = (code & left) != 0 ? 0.0 : x_limit;
            y = y0 + (y1 - y0) * ((edge - x0) / (x1 - x0));
            x = edge;
        } else {
            const double edge = (code & above) != 0 ? 0.0 : y_limit;
            x = x0 + (x1 - x0) * ((edge - y0) / (y1 - y0));
            y = edge;
        }
    }
    return true;
}

class Canvas {
public:
    Canvas(std::size_t width, std::size_t height)
        : width_(width),
          height_(height),
          columns_((width + 1) / 2),
          rows_((height + 3) / 4),
          cells_(columns_ * rows_, 0) {}

    std::size_t columns() const { return columns_; }
    std::size_t rows() const { return rows_; }

    // A line between two points in dot coordinates (x right, y down), clipped to the canvas.
    void line(double x0, double y0, double x1, double y1) {
        if (!clip(x0, y0, x1, y1, static_cast<double>(width_ - 1), static_cast<double>(height_ - 1))) return;
        long ax = to_dot(x0, width_);
        long ay = to_dot(y0, height_);
        const long bx = to_dot(x1, width_);
        const long by = to_dot(y1, height_);
        // Bresenham's integer line walk, in all octants.
        const long dx = std::labs(bx - ax);
        const long dy = -std::labs(by - ay);
        const long sx = ax < bx ? 1 : -1;
        const long sy = ay < by ? 1 : -1;
        for (long error = dx + dy;;) {
            dot(static_cast<std::size_t>(ax), static_cast<std::size_t>(ay));
            if (ax == bx && ay == by) return;
            const long twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                ax += sx;
            }
            if (twice <= dx) {
                error += dx;
                ay += sy;
            }
        }
    }

    // One character row as UTF-8: U+2800 plus the dot bits, three bytes a character.
    std::string row(std::size_t r) const {
        std::string text;
        for (std::size_t c = 0; c < columns_; ++c) {
            const unsigned bits = cells_[r * columns_ + c];
            text += static_cast<char>(0xE2);
            text += static_cast<char>(0xA0U | (bits >> 6));
            text += static_cast<char>(0x80U | (bits & 0x3FU));
        }
        return text;
    }

private:
    static long to_dot(double v, std::size_t limit) {
        return std::clamp(std::lround(v), 0L, static_cast<long>(limit) - 1);
    }

    void dot(std::size_t x, std::size_t y) {
        // The Braille dot numbering runs down the left column, down the right
        // one, then across the bottom row.
        static constexpr std::uint8_t bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        cells_[(y / 4) * columns_ + x / 2] |= bit[y % 4][x % 2];
    }

    std::size_t width_;
    std::size_t height_;
    std::size_t columns_;
    std::size_t rows_;
    std::vector<std::uint8_t> cells_;
};

// A bound of a range, with one decimal below the magnitude of the range's
// span (none for spans of 10 and over), or in six significant digits with an
// exponent where the value has more than 15 integer digits.
std::string label(double value, const Range& range) {
    const double digits = std::floor(std::log10(range.high - range.low));
    const int decimals = std::clamp(1 - static_cast<int>(digits), 0, 12);
    std::array<char, 64> buffer;
    char* const first = buffer.data();
    char* const end = std::fabs(value) < 1e15
                          ? std::to_chars(first, first + buffer.size(), value, std::chars_format::fixed, decimals).ptr
                          : std::to_chars(first, first + buffer.size(), value, std::chars_format::general, 6).ptr;
    std::string text(first, end);
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace

std::string line_chart(std::span<const Point> points, float x_min, float x_max, std::size_t width, std::size_t height) {
    width = std::max<std::size_t>(width, 2);
    height = std::max<std::size_t>(height, 8);
    Canvas canvas(width, height);
    const Range x = widened(x_min, x_max);
    const std::optional<Range> y = y_range(points);
    if (y) {
        const double x_scale = static_cast<double>(width - 1) / (x.high - x.low);
        const double y_scale = static_cast<double>(height - 1) / (y->high - y->low);
        auto at = [&](const Point& p) { return std::pair{(p.x - x.low) * x_scale, (y->high - p.y) * y_scale}; };
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!is_finite(points[i])) continue;
            const Point& from = i > 0 && is_finite(points[i - 1]) ? points[i - 1] : points[i];
            const auto [x0, y0] = at(from);
            const auto [x1, y1] = at(points[i]);
            canvas.line(x0, y0, x1, y1);
        }
    }

    const std::string top = y ? label(y->high, *y) : std::string();
    const std::string bottom = y ? label(y->low, *y) : std::string();
    const std::size_t margin = std::max(top.size(), bottom.size());
    const std::string border = repeated("─", canvas.columns());
    auto left_of = [&](const std::string& text) { return std::string(margin - text.size(), ' ') + text + ' '; };

    std::string chart = left_of("") + "┌" + border + "┐\n";
    for (std::size_t r = 0; r < canvas.rows(); ++r) {
        const std::string& bound = r == 0 ? top : r + 1 == canvas.rows() ? bottom : std::string();
        chart += left_of(bound) + "│" + canvas.row(r) + "│\n";
    }
    chart += left_of("") + "└" + border + "┘\n";
    const std::string low = label(x.low, x), high = label(x.high, x);
    const std::size_t gap = canvas.columns() - std::min(canvas.columns(), low.size() + high.size());
    chart += std::string(margin + 2, ' ') + low + std::string(std::max<std::size_t>(gap, 1), ' ') + high;
    return chart;
}

}  // namespace vuzad::console
