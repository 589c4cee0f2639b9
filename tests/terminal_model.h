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
#include <utility>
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

// The line editor at a model terminal, driven as the POSIX port drives it: the
// program's prints pass through (the editor asks its questions at the first line
// break), each line begins after the row printed last, and what the terminal
// answers arrives among the keys, after those typed before it. The C library's
// columns are those of the LC_CTYPE of the process, which must be a UTF-8 one.
//
// Beside it an oracle: a second model of the same terminal that is only printed
// to (the conversation as it came, the same changes of width, then the prompt and
// a line as plain text). The editor's screen must be the oracle's.
class editor_at_terminal {
public:
    using outcome = line_editor::outcome;

    explicit editor_at_terminal(terminal_model::settings how, bool answers = true);
    editor_at_terminal(const editor_at_terminal&) = delete;
    editor_at_terminal& operator=(const editor_at_terminal&) = delete;

    // What the program prints.
    void prints(std::string_view text);
    // A line begins (a key wait's, with `key_wait`), in a buffer of `capacity`. What
    // the terminal answered before comes before the keys, unless `answered_later`.
    // Keys left from before (the rest of a paste) are taken at once: the outcome.
    outcome begins(std::size_t capacity = 100, bool key_wait = false, bool answered_later = false);
    // Types `keys`; what the terminal answers follows them. The outcome of the last key taken.
    outcome types(std::string_view keys);
    // The window is now `width` columns wide: the terminal moves its rows, then the
    // editor hears of it. The terminal answers at once unless `answer_later`.
    void resize(int width, bool answer_later = false);
    // What the terminal has answered and the editor has not yet taken arrives now.
    outcome answer();
    // Ctrl-Z, the shell's lines, then fg: the prompt and the line drawn again below
    // them. False when the key did not stop the game (it was quoted).
    bool stopped_and_continued();

    // The oracle's rows: the conversation, the prompt and `shown` (UTF-8).
    std::vector<std::string> oracle_rows(std::string_view shown) const;
    // Where a cursor stands: its row and column, and whether it waits at the right margin.
    struct cursor_place {
        int row;
        int col;
        bool at_margin;
        bool operator==(const cursor_place&) const = default;
    };
    // Where the oracle's cursor stands with `before_cursor` of the line printed,
    // before the character `following` (empty at the end), which goes to the next
    // row where it does not fit on this one.
    cursor_place oracle_cursor(std::string_view before_cursor, std::string_view following) const;
    cursor_place cursor() const { return {terminal.cursor_row(), terminal.cursor_col(), terminal.at_margin()}; }
    // The line as the editor shows it (UTF-8, a control character as ^X): all of it,
    // the part before the cursor, and the character at the cursor.
    std::string shown_line() const;
    std::string shown_before_cursor() const;
    std::string shown_at_cursor() const;
    // The screen is the oracle's for the editor's own line.
    bool shows_its_line() const;

    std::string heard() const { return std::string(editor.line(), editor.line_size()); }

    terminal_model terminal;
    terminal_model oracle_history;  // the conversation before the current row, as printed
    line_editor editor;
    screen_text screen;
    bool width_unknown = false;

private:
    static bool write_to_terminal(void* context, const char* bytes, std::size_t size);
    std::string shown(std::size_t from, std::size_t to) const;
    void show(std::string_view text);
    outcome take();
    bool answers_arrive();
    void ended_line();

    bool answers_;
    bool asked_ = false;
    std::string row_;   // what the program printed since its last line break
    std::string keys_;  // typed, or answered, and not yet taken
};
