#pragma once
// Line charts for the console, drawn with Braille patterns: each character
// holds 2 x 4 dots of the canvas.
#include <cstddef>
#include <span>
#include <string>

namespace vuzad::console {

struct Point {
    float x;
    float y;
};

// A line chart of `points`, consecutive points joined, on a canvas of `width`
// x `height` dots (at least 2 x 8) spanning [x_min, x_max] across and the range
// of the finite y values up, in a frame with the y bounds to its left and the x
// bounds below it. A point with a NaN or infinite coordinate leaves a gap, a
// finite point between two gaps shows as a dot, and a single y value is widened
// so that the flat line sits mid-canvas. Lines joined by "\n", no final line
// break.
std::string line_chart(std::span<const Point> points, float x_min, float x_max, std::size_t width, std::size_t height);

}  // namespace vuzad::console
