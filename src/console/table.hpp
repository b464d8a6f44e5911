#pragma once
// Text tables for the console: an optional header row and rows of cells, framed
// by a preset of border characters, measured by display width.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/style.hpp"

namespace vuzad::console {

// A border preset holds 19 characters, in this order: left border, right
// border, top border, bottom border, left header intersection, header line,
// middle header intersection, right header intersection, vertical line,
// horizontal line between rows, middle intersection, left border intersection,
// right border intersection, top border intersection, bottom border
// intersection, and the top-left, top-right, bottom-left and bottom-right
// corners. A blank, or a position past the end of a short preset, draws
// nothing: a blank border or line leaves out that column or line altogether.
// Each drawn character takes one column.
inline constexpr std::string_view ascii_borders = "||--+==+|-+||++++++";
inline constexpr std::string_view utf8_box_borders = "││──╞═╪╡┆╌┼├┤┬┴┌┐└┘";

enum class Align { left, center, right };

struct Cell {
    std::string text;  // "\n" separates the lines of the cell
    Style style{};
    Align align = Align::left;
};

struct Table {
    std::string borders{ascii_borders};
    std::vector<Cell> header{};  // empty: no header row
    std::vector<std::vector<Cell>> rows{};
    // The total width to stretch the table to, spreading the room over the
    // columns, or wrapping cell text when the content is wider; without it each
    // column is as wide as its content.
    std::optional<std::size_t> full_width{};
};

// The table's lines joined by "\n", without a final line break; styles are
// applied to each cell line when `styled`. A table without cells renders empty.
std::string render(const Table& table, bool styled = styles_enabled());

}  // namespace vuzad::console
