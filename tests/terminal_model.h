// A small model of a terminal, to read the line editor's output as a person reads
// the screen, in-process: text in the columns the terminal gives it, the wait at
// the right margin before a wrap, wide characters (and those of ambiguous width,
// one column or two as the terminal is set), the cursor moves and erasures the
// editor uses, the cursor position report, and what a change of width does to the
// rows: kept as they are (xterm), or wrapped again by characters (tmux, VTE) or by
// cells (GNU screen).
//
// It has no height: rows are added below as the text needs them, and nothing
// scrolls away, so a test sees every row ever written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/line_editor.h"

class terminal_model {
public:
    struct settings {
        int width = 80;
        int ambiguous_columns = 1;  // of the East Asian ambiguous characters: 1 or 2
        rewrap_kind rewrap = rewrap_kind::keeps_rows;
    };

    explicit terminal_model(settings how);

    // What the program writes. A line feed returns to the first column, as a
    // terminal's line discipline makes it (ONLCR).
    void feed(std::string_view bytes);
    // The window is now `width` columns wide.
    void resize(int width);

    // What the terminal has answered since last asked (cursor position reports).
    std::string take_answers();

    // Every row's text, without the blanks at its end; a wide character once in its
    // first column. The rows below the last with text are left out.
    std::vector<std::string> rows() const;
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    bool at_margin() const { return at_margin_; }  // waiting on the last column to wrap
    int width() const { return how_.width; }
    int bells() const { return bells_; }
    // Escape sequences and control characters the model does not know (none are expected).
    const std::string& unknown() const { return unknown_; }

    // The columns that this terminal gives `code_point`.
    int columns_of(char32_t code_point) const;

private:
    struct cell {
        char32_t code_point = 0;  // 0: blank
        bool second_half = false; // the right column of a wide character
    };
    struct row_cells {
        std::vector<cell> cells;
        bool wrapped = false;  // continues on the next row, as the terminal wrapped it
    };

    void put(char32_t code_point);
    void line_feed();
    void erase(int row, int from_col, int to_col);
    void control_sequence(std::string_view parameters, char final);
    row_cells& row_at(int row);
    void resize_keeping_rows(int width);
    void resize_wrapping(int width, bool by_cells);

    settings how_;
    std::vector<row_cells> rows_;
    int row_ = 0;
    int col_ = 0;
    bool at_margin_ = false;  // the cursor waits on the last column for the next character to wrap
    int bells_ = 0;
    std::string answers_;
    std::string unknown_;
    std::string pending_;  // a character or a sequence cut off at the end of a write
};
