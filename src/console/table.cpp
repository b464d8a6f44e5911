/*
 * Renders a Table in three passes. First, the header and the rows are padded to the widest row's
 * column count, and each cell is split at line breaks to measure its column. Second, with a full
 * width, those widths are fitted to the space the frame leaves and each cell line is word-wrapped
 * to its column. Third, a Renderer emits rules and rows line by line. Renderer keeps references to
 * the borders and widths, so both must outlive it, as the locals in `render` do.
 */
#include "console/table.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "console/width.hpp"
#include "core/utf8.hpp"
#include "core/utils.hpp"

namespace vuzad::console {
namespace {

namespace border {
// Indices into Borders, in the order in which the characters appear in a preset.
enum Position : std::size_t {
    left,
    right,
    top,
    bottom,
    header_left,
    header_line,
    header_middle,
    header_right,
    vertical,
    horizontal,
    middle,
    left_joint,
    right_joint,
    top_joint,
    bottom_joint,
    top_left,
    top_right,
    bottom_left,
    bottom_right,
    count
};
}  // namespace border

// The characters of a preset by position; a blank position holds "".
using Borders = std::array<std::string, border::count>;

// Takes one UTF-8 character per position, in order. A shorter preset leaves the remaining
// positions blank, and characters past the 19th are ignored. For example, "||--" fills only the
// left, right, top and bottom borders, so no header or row rules are drawn.
Borders parse_borders(std::string_view preset) {
    Borders borders;
    for (std::string& piece : borders) {
        if (preset.empty()) break;
        const std::string_view character = preset.substr(0, decode_utf8(preset).length);
        if (character != " ") piece = character;
        preset.remove_prefix(character.size());
    }
    return borders;
}

using Lines = std::vector<std::string>;

// Always yields at least one line: "" gives one empty line, and "a\n" gives "a" and "", so a
// trailing line break adds a blank line to the cell.
Lines split_lines(std::string_view text) {
    Lines lines;
    for (std::size_t end = text.find('\n');; end = text.find('\n')) {
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

std::size_t widest(const Lines& lines) {
    std::size_t width = 0;
    for (const std::string& line : lines) width = std::max(width, display_width(line));
    return width;
}

// The longest leading run of whole clusters of `word` within `width` columns,
// at least one cluster; returns its length in bytes and adds its width.
std::size_t clusters_within(std::string_view word, std::size_t width, std::size_t& taken) {
    std::size_t length = 0;
    while (length < word.size()) {
        const Cluster cluster = first_cluster(word.substr(length));
        // The first cluster is taken even when it is wider than `width`, so each call makes
        // progress, as with a two-column character in a one-column field.
        if (length > 0 && taken + cluster.width > width) break;
        length += cluster.length;
        taken += cluster.width;
    }
    return length;
}

// Greedy word wrap at blanks into `width` columns; a word wider than the
// column is broken between grapheme clusters. A line that fits stays as it is.
void wrap_line(std::string_view line, std::size_t width, Lines& out) {
    // A line that fits keeps its runs of blanks; only lines that are wrapped have them collapsed.
    if (display_width(line) <= width) {
        out.emplace_back(line);
        return;
    }
    // Marks where this line's output starts, so a line of nothing but blanks still yields one
    // empty line at the end.
    const std::size_t first = out.size();
    std::string current;
    std::size_t current_width = 0;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        std::string_view word = line.substr(0, blank);
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
        // Runs of blanks give empty words, which are dropped, so the words on a wrapped line are
        // joined by single blanks.
        if (word.empty()) continue;
        std::size_t word_width = display_width(word);
        // The 1 is the blank that joins the word to the current line.
        if (!current.empty() && current_width + 1 + word_width <= width) {
            current += ' ';
            current += word;
            current_width += 1 + word_width;
            continue;
        }
        if (!current.empty()) out.push_back(std::move(current));
        // Cuts an overlong word into pieces of the column width, and the rest starts the next
        // line. With width 4, "abcdefghij" gives "abcd" and "efgh", and "ij" carries on.
        while (word_width > width) {
            std::size_t taken = 0;
            const std::size_t length = clusters_within(word, width, taken);
            out.emplace_back(word.substr(0, length));
            word.remove_prefix(length);
            word_width -= taken;
        }
        current = word;
        current_width = word_width;
    }
    if (!current.empty() || out.size() == first) out.push_back(std::move(current));
}

// Adds `room` columns to the given columns, evenly, the first ones taking the remainder.
void spread(std::vector<std::size_t>& widths, const std::vector<std::size_t>& columns, std::size_t room) {
    // Example: a room of 7 over three columns adds 3, 2 and 2.
    for (std::size_t k = 0; k < columns.size(); ++k)
        widths[columns[k]] += room / columns.size() + (k < room % columns.size() ? 1 : 0);
}

// Content widths summing to `available`: with room to spare every column gets
// an even part of it; otherwise columns within an even share of the space keep
// their width and the wider ones split what is left (at least one column each).
std::vector<std::size_t> fit_widths(std::vector<std::size_t> widths, std::size_t available) {
    const std::size_t total = std::accumulate(widths.begin(), widths.end(), std::size_t{0});
    std::vector<std::size_t> open(widths.size());
    std::iota(open.begin(), open.end(), std::size_t{0});
    // Example: widths 3 and 5 in 12 columns become 5 and 7.
    if (total <= available) {
        spread(widths, open, available - total);
        return widths;
    }
    // Some column always stays open: the kept ones never take more than their shares.
    std::size_t remaining = available;
    // Repeats because each kept column frees space and raises the share for the rest. Example:
    // widths 2, 10 and 20 in 20 columns. A share of 6 keeps the 2, leaving 18. A share of 9 then
    // keeps neither remaining column, so each gets 9.
    for (bool kept_any = true; kept_any;) {
        kept_any = false;
        const std::size_t share = remaining / open.size();
        std::vector<std::size_t> still_open;
        for (std::size_t column : open) {
            if (widths[column] <= share) {
                remaining -= widths[column];
                kept_any = true;
            } else {
                still_open.push_back(column);
            }
        }
        open = std::move(still_open);
    }
    for (std::size_t column : open) widths[column] = 0;
    spread(widths, open, remaining);
    // With less room than open columns, `spread` leaves some at 0; they are raised to 1, so the
    // widths can then sum to more than `available`.
    for (std::size_t column : open) widths[column] = std::max<std::size_t>(widths[column], 1);
    return widths;
}

std::string aligned(std::string_view text, std::size_t width, Align align, const Style& style, bool styled) {
    // `min` keeps `room` from going below zero when a line is wider than its column, as a
    // two-column cluster in a one-column field is.
    const std::size_t room = width - std::min(width, display_width(text));
    // Centred text puts the odd blank after it: a room of 5 gives 2 blanks before and 3 after.
    const std::size_t before = align == Align::right ? room : align == Align::center ? room / 2 : 0;
    // The padding stays outside `apply`, so a style covers only the text and not the blanks.
    return std::string(before, ' ') + apply(style, text, styled) + std::string(room - before, ' ');
}

class Renderer {
public:
    Renderer(const Borders& borders, const std::vector<std::size_t>& widths) : borders_(borders), widths_(widths) {}

    // A horizontal line, left out when its line character is blank; where a
    // drawn column crosses it the intersection character is drawn, or a blank.
    void rule(border::Position left, border::Position line, border::Position joint, border::Position right) {
        if (borders_[line].empty()) return;
        std::string text;
        // Where a border column is drawn but its intersection is blank, a blank keeps the rule
        // aligned with the rows; a blank border column adds nothing, since rows leave it out too.
        auto crossing = [&](border::Position column, border::Position character) {
            if (!borders_[column].empty()) text += borders_[character].empty() ? " " : borders_[character];
        };
        crossing(border::left, left);
        for (std::size_t column = 0; column < widths_.size(); ++column) {
            if (column > 0) crossing(border::vertical, joint);
            // The 2 covers the padding blank on each side of the cell.
            for (std::size_t i = 0; i < widths_[column] + 2; ++i) text += borders_[line];
        }
        crossing(border::right, right);
        lines_.push_back(std::move(text));
    }

    void row(const std::vector<Cell>& cells, const std::vector<Lines>& cell_lines, bool styled) {
        std::size_t height = 0;
        // A row is as tall as its tallest cell; shorter cells get empty lines, padded to the
        // column width.
        for (const Lines& lines : cell_lines) height = std::max(height, lines.size());
        for (std::size_t i = 0; i < height; ++i) {
            // A blank border is "", so it adds no column to the row.
            std::string text = borders_[border::left];
            for (std::size_t column = 0; column < widths_.size(); ++column) {
                if (column > 0) text += borders_[border::vertical];
                const Lines& lines = cell_lines[column];
                const std::string_view line = i < lines.size() ? lines[i] : std::string_view();
                const Cell& cell = cells[column];
                text += ' ' + aligned(line, widths_[column], cell.align, cell.style, styled) + ' ';
            }
            text += borders_[border::right];
            lines_.push_back(std::move(text));
        }
    }

    std::string text() const { return joined(lines_, "\n"); }

private:
    // These are references: the Borders and widths passed to the constructor must outlive the
    // Renderer.
    const Borders& borders_;
    const std::vector<std::size_t>& widths_;
    Lines lines_;
};

}  // namespace

std::string render(const Table& table, bool styled) {
    std::vector<std::vector<Cell>> grid;
    // The header goes first, so when a header exists it is row 0 in `grid` and `grid_lines`.
    if (!table.header.empty()) grid.push_back(table.header);
    grid.insert(grid.end(), table.rows.begin(), table.rows.end());
    std::size_t columns = 0;
    for (const std::vector<Cell>& cells : grid) columns = std::max(columns, cells.size());
    if (columns == 0) return {};

    std::vector<std::vector<Lines>> grid_lines;
    std::vector<std::size_t> widths(columns, 0);
    for (std::vector<Cell>& cells : grid) {
        // Short rows are padded with default cells, which render as blank text.
        cells.resize(columns);
        std::vector<Lines>& row_lines = grid_lines.emplace_back();
        for (std::size_t column = 0; column < columns; ++column) {
            row_lines.push_back(split_lines(cells[column].text));
            widths[column] = std::max(widths[column], widest(row_lines.back()));
        }
    }

    const Borders borders = parse_borders(table.borders);
    if (table.full_width) {
        // 1 for a border position that is drawn and 0 for a blank one.
        auto drawn = [&](border::Position p) -> std::size_t { return borders[p].empty() ? 0 : 1; };
        // Each column has a blank of padding on either side.
        const std::size_t frame =
            2 * columns + drawn(border::left) + drawn(border::right) + (columns - 1) * drawn(border::vertical);
        // The frame is subtracted with a floor of zero, so a full width narrower than the frame
        // leaves no content room; `fit_widths` then still gives each non-empty column a width of
        // 1.
        widths = fit_widths(std::move(widths), *table.full_width - std::min(*table.full_width, frame));
        for (std::vector<Lines>& row_lines : grid_lines) {
            for (std::size_t column = 0; column < columns; ++column) {
                Lines wrapped;
                // Each line from a line break is wrapped on its own, so explicit line breaks
                // survive wrapping.
                for (const std::string& line : row_lines[column]) wrap_line(line, widths[column], wrapped);
                row_lines[column] = std::move(wrapped);
            }
        }
    }

    Renderer out(borders, widths);
    out.rule(border::top_left, border::top, border::top_joint, border::top_right);
    for (std::size_t r = 0; r < grid.size(); ++r) {
        // The header rule goes only between the header and the first data row; every other pair of
        // rows gets the horizontal rule.
        if (r == 1 && !table.header.empty())
            out.rule(border::header_left, border::header_line, border::header_middle, border::header_right);
        else if (r > 0)
            out.rule(border::left_joint, border::horizontal, border::middle, border::right_joint);
        out.row(grid[r], grid_lines[r], styled);
    }
    out.rule(border::bottom_left, border::bottom, border::bottom_joint, border::bottom_right);
    return out.text();
}

}  // namespace vuzad::console
