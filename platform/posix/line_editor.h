// The line being typed at a terminal, edited key by key as a shell edits its own.
//
// Keys arrive as the terminal sends them: UTF-8 text, control keys and escape
// sequences. The line is kept as the code page 932 bytes that the program will
// read, and the screen is drawn from those bytes, so what the player sees is what
// the lord hears: a character that the code page cannot hold is shown as the '?'
// it becomes, and a character that would be cut off is refused with the bell.
//
// The program prints its own prompt; the editor draws it again only where the
// screen no longer shows it as printed (after a change of width, or after the
// program was stopped and continued). Each character takes the columns that the
// terminal gives it, and a line wider than the terminal wraps as the terminal
// wraps it.
//
// What the C library cannot tell, the editor asks the terminal, and never waits
// for the answer: how wide it draws the East Asian ambiguous characters (※ ○ → …,
// two columns at many Japanese players' terminals), its width when the system does
// not know it, and where the cursor stands after the window changed size (which
// tells whether the terminal kept its rows as they were or wrapped them again).
// The answers arrive among the keys and are taken from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"

// Bytes for the terminal, collected so that each change reaches it in one write.
class screen_text {
public:
    // Writes all of `bytes`; false when the terminal cannot be written.
    using writer = bool (*)(void* context, const char* bytes, std::size_t size);

    constexpr screen_text() = default;  // all zero, so that it takes no room in the program file
    constexpr screen_text(writer write, void* context) : write_(write), context_(context) {}
    void set_writer(writer write, void* context)
    {
        write_ = write;
        context_ = context;
    }

    void add(const char* bytes, std::size_t size);
    void add(const char* text);
    void add_escape(int count, char final);  // ESC [ count final; nothing when count is 0
    void flush();                            // writes what was collected
    // A write failed: nothing more is written.
    bool failed() const { return failed_; }

private:
    void write(const char* bytes, std::size_t size);

    writer write_ = nullptr;
    void* context_ = nullptr;
    bool failed_ = false;
    char bytes_[4096] = {};
    std::size_t size_ = 0;
};

// The columns a character takes at the terminal, as the C library knows them.
using column_rule = int (*)(char32_t code_point);

// What a terminal does with its rows when its width changes.
enum class rewrap_kind : std::uint8_t {
    keeps_rows,          // they stay as they are, cut where narrower (xterm, the Linux console)
    rewraps_characters,  // a wrapped row's characters flow again at the new width, a wide one
                         // never split (tmux, VTE, Konsole, kitty, Windows Terminal, ...)
    rewraps_cells,       // its cells flow again, blank ones included (GNU screen)
};

class line_editor {
public:
    static constexpr std::size_t line_room = 256;  // bytes of code page 932 one line may hold
    static constexpr std::size_t history_room = 32;

    // What the terminal's own settings say: the characters of these keys (0xFF for
    // none), and how it shows what is written.
    struct terminal_setup {
        unsigned char interrupt;       // Ctrl-C, usually
        unsigned char quit;            // Ctrl-backslash
        unsigned char suspend;         // Ctrl-Z
        unsigned char end_of_input;    // Ctrl-D
        bool echo;                     // the terminal shows them as ^C, ^\, ^Z
        bool line_feed_returns;        // a line feed written goes to the start of the next row (ONLCR)
    };

    // What a line may hold: all that the console keeps of it in a buffer of
    // `line_capacity` bytes (0: none known), or at a key wait, of what follows the
    // byte that the wait takes.
    struct limit {
        std::size_t line_capacity;
        bool key_wait;
    };

    enum class outcome { editing, line_entered, input_ended, interrupt, quit, suspend };

    // The editor starts all zero, so that it takes no room in the program file: it
    // is set up once, before its first line.
    void set_up(const terminal_setup& setup) { setup_ = setup; }
    void set_column_rule(column_rule rule) { columns_of_ = rule; }
    // What the terminal presumably does on a change of width, until it shows otherwise.
    void presume_rewrap(rewrap_kind kind) { presumed_rewrap_ = kind; }

    // Asks the terminal how wide it draws an ambiguous character and, when
    // `width_unknown`, how wide it is. The cursor must stand at the start of a row
    // that holds nothing yet (right after a line break): the question draws there
    // and erases what it drew.
    void ask_terminal(bool width_unknown, screen_text& screen);

    // Begins a line right after what the program has printed since its last line
    // break (`row_text`, UTF-8 as the terminal shows it; it stays in place until the
    // line is over), on a terminal `width` columns wide (0: unknown).
    void begin(const limit& line_limit, const char* row_text, std::size_t row_size, int width);

    // Takes keys from `keys` until a line is entered, the input ends, or a key asks
    // for a signal; sets `taken`. Keys cut off at the end (half a character, half an
    // escape sequence) are left untaken, to be given again with the rest.
    outcome take_keys(const char* keys, std::size_t size, std::size_t& taken, screen_text& screen);

    // The terminal is now `width` columns wide (0: unknown). The line is drawn again
    // from the prompt once the terminal says where the cursor now stands; the keys
    // typed until then are taken without being drawn.
    void resize(int width, screen_text& screen);
    // Whether the editor waits for the answer to a question about the screen, and
    // the answer is overdue: the line is drawn as the terminal presumably shows it.
    bool waits_for_an_answer() const { return holding_; }
    void answer_overdue(screen_text& screen);

    // The program was stopped and continued: the row of the prompt and the line are
    // drawn again from the start of the cursor's row.
    void draw_again(int width, screen_text& screen);
    // Draws the line again where it is (after a signal key that changed nothing).
    void redraw(screen_text& screen);

    // The line entered, without its line end.
    const char* line() const { return line_; }
    std::size_t line_size() const { return size_; }
    std::size_t cursor() const { return cursor_; }  // a byte position in line()
    // Questions asked whose answers have not come yet.
    std::size_t questions_pending() const { return asked_count_; }
    int ambiguous_columns() const { return ambiguous_columns_; }
    int width() const { return width_; }

private:
    struct place {
        int row;  // from the first row of the prompt
        int col;  // the width: waiting at the right margin, on the row's last column, for the next character to wrap
    };
    struct glyph {
        char text[4];
        std::size_t text_size;
        int columns;
        bool splits;        // two characters of a column each (a control character's ^X)
        std::size_t bytes;  // of the line
        int first_columns() const { return splits ? 1 : columns; }
    };
    struct history_entry {
        char bytes[line_room];
        std::size_t size;
    };
    // The questions the terminal answers with a cursor position report, in the
    // order they were asked.
    enum class question : std::uint8_t { ambiguous_width, window_width, position_after_resize };
    struct asked {
        question what;
        unsigned serial;  // of the resize it was asked for
    };
    // The screen as it was when the window changed size: what the terminal moves.
    struct screen_before_resize {
        char line[line_room];
        std::size_t size;
        std::size_t cursor;
        int width;
        int narrowest;  // of the widths since
    };
    static constexpr std::size_t questions_room = 16;

    // ---- keys
    enum class report_form { none, cut_off, whole };
    static report_form position_report_at(const char* keys, std::size_t size);
    outcome take_control_key(unsigned char key, screen_text& screen);
    std::size_t take_escape(const char* keys, std::size_t size, screen_text& screen);
    void take_position_report(int col, screen_text& screen);
    outcome enter(screen_text& screen);
    outcome ask_for_signal(outcome signal, unsigned char key, screen_text& screen);
    void erase_word(screen_text& screen);

    // ---- the line
    void insert(unsigned code, screen_text& screen);
    void erase(std::size_t from, std::size_t to, screen_text& screen);
    void move_to(std::size_t position, screen_text& screen);
    void replace_line(const char* bytes, std::size_t size, screen_text& screen);
    void browse_history(int step, screen_text& screen);
    void remember_line();
    bool keeps_all(const char* bytes, std::size_t size) const;
    std::size_t next_char(std::size_t position) const;
    std::size_t previous_char(std::size_t position) const;

    // ---- the screen
    int columns_of(char32_t code_point) const;
    glyph glyph_at(const char* bytes, std::size_t size, std::size_t position) const;
    glyph glyph_at(std::size_t position) const { return glyph_at(line_, size_, position); }
    place advance(place at, int columns, int width) const;
    place advance(place at, const glyph& g, int width) const;
    place advance_over(const char* bytes, std::size_t size, std::size_t position, place at, int width) const;
    place place_of(std::size_t position) const;
    place end_of_row_text(int width) const;
    void start_after_row_text();
    void draw_line(screen_text& screen);
    glyph last_of_row_text() const;
    glyph glyph_before_margin() const;
    void leave_row(place at, screen_text& screen);
    void move_cursor(place from, place to, screen_text& screen);
    void draw_from_start(screen_text& screen);
    void draw_from_prompt(int rows_up, screen_text& screen);
    void bell(screen_text& screen) { screen.add("\a"); }
    void new_row(screen_text& screen) { screen.add(setup_.line_feed_returns ? "\n" : "\r\n"); }
    void set_width(int width);
    void widths_changed(screen_text& screen);

    // ---- questions and the resize
    bool ask(question what, screen_text& screen);
    void ask_ambiguous_width(screen_text& screen);
    void finish_resize(const int* reported_col, screen_text& screen);
    rewrap_kind rewrap_now() const { return learned_rewrap_ ? rewrap_ : presumed_rewrap_; }
    place cursor_after(rewrap_kind kind) const;
    screen_text& drawn(screen_text& screen) { return holding_ ? undrawn_ : screen; }

    terminal_setup setup_{};
    column_rule columns_of_ = nullptr;
    int width_ = 0;
    int ambiguous_columns_ = 0; // 0: as the C library says, until the terminal tells
    rewrap_kind presumed_rewrap_ = rewrap_kind::rewraps_characters;
    rewrap_kind rewrap_ = rewrap_kind::rewraps_characters;
    bool learned_rewrap_ = false;  // a resize showed which
    bool answers_ = false;         // the terminal has answered a question
    bool widths_told_ = false;     // it said widths other than those the line is drawn with

    asked asked_[questions_room] = {};
    std::size_t asked_first_ = 0;
    std::size_t asked_count_ = 0;
    unsigned resize_serial_ = 0;
    bool holding_ = false;         // the line is not drawn until the terminal answers
    screen_before_resize before_resize_ = {};
    screen_text undrawn_ = {};     // where the keys taken while holding draw: nowhere

    const char* row_text_ = nullptr;
    std::size_t row_size_ = 0;

    limit limit_{};
    char line_[line_room] = {};
    std::size_t size_ = 0;
    std::size_t cursor_ = 0;     // byte position in line_
    bool editing_ = false;       // between begin and the line's end
    bool quote_next_ = false;    // Ctrl-V: the next key is taken as it is
    bool any_key_yet_ = false;   // nothing typed yet in the whole run: a byte order mark is skipped
    bool after_return_ = false;  // the last key was a carriage return: a line feed now ends nothing more

    place start_{0, 0};          // where the line begins
    place shown_cursor_{0, 0};   // where the terminal's cursor is
    place shown_end_{0, 0};      // where the line drawn last ends

    history_entry history_[history_room] = {};
    std::size_t history_count_ = 0;  // entries, up to history_room
    std::size_t history_newest_ = 0; // index of the newest entry
    std::size_t browsing_ = 0;       // 0: the line being typed; n: the nth newest entry
    history_entry typed_ = {};       // the line being typed, while an older one is shown
};
