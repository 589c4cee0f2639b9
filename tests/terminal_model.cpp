/*
 * Models a terminal that turns bytes (UTF-8 text, C0 controls and CSI sequences) into rows of
 * cells with a cursor, deferred wrap at the margin, wide characters and three kinds of behaviour
 * on resize. It also holds a harness, editor_at_terminal, that runs the line editor against that
 * model. The editor's output goes through `screen` into `terminal`, and any reports the terminal
 * answers are appended to `keys_` as if they were typed. `oracle_history` receives every finished
 * row, and `row_` holds the text of the current row. shows_its_line feeds a copy of the oracle the
 * line as it should look and compares that copy's rows and cursor with the terminal the editor
 * drew on.
 */
#include "tests/terminal_model.h"

#include <algorithm>
#include <cwchar>

#include "console/cp932.h"
#include "console/utf8_port.h"
#include "platform/posix/character_kinds.h"

namespace {

// Both ends are inclusive.
bool between(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// The East Asian wide and fullwidth characters of the basic plane, as terminals
// draw them two columns wide: a rule of the model's own, apart from the C library's
// that the program asks.
bool is_wide(char32_t c)
{
    // Inside the range 0x2E80 to 0xA4CF, the single code point 0x303F counts as one column.
    return between(c, 0x1100, 0x115F) || (between(c, 0x2E80, 0xA4CF) && c != 0x303F) || between(c, 0xAC00, 0xD7A3) ||
           between(c, 0xF900, 0xFAFF) || between(c, 0xFE30, 0xFE4F) || between(c, 0xFF00, 0xFF60) ||
           between(c, 0xFFE0, 0xFFE6);
}

} // namespace

// One row exists from the start, so the cursor's row 0 is there before any output.
terminal_model::terminal_model(settings how) : how_(how) { rows_.resize(1); }

// The ambiguous test comes first, so a code point that is ambiguous takes the width from the
// settings even if is_wide would also match it.
int terminal_model::columns_of(char32_t code_point) const
{
    if (is_east_asian_ambiguous(code_point)) return how_.ambiguous_columns;
    return is_wide(code_point) ? 2 : 1;
}

// Grows `rows_` to reach `row` and pads the row's cells out to the width, but never shrinks
// either. A vector that grows can move its rows, so a reference taken from here must not be kept
// across a later call.
terminal_model::row_cells& terminal_model::row_at(int row)
{
    if (static_cast<std::size_t>(row) >= rows_.size()) rows_.resize(static_cast<std::size_t>(row) + 1);
    row_cells& r = rows_[static_cast<std::size_t>(row)];
    if (r.cells.size() < static_cast<std::size_t>(how_.width)) r.cells.resize(static_cast<std::size_t>(how_.width));
    return r;
}

// Blanks the columns [from_col, to_col) of `row`, and the other half of a wide
// character cut there.
void terminal_model::erase(int row, int from_col, int to_col)
{
    // For example, a wide character on columns 3 and 4 with erase(row, 4, 6): cell 4 is a second
    // half, so cell 3 is blanked as well. The `from_col < end` test keeps an empty range from
    // touching anything.
    row_cells& r = row_at(row);
    const int end = std::min(to_col, static_cast<int>(r.cells.size()));
    if (from_col > 0 && from_col < end && r.cells[static_cast<std::size_t>(from_col)].second_half)
        r.cells[static_cast<std::size_t>(from_col - 1)] = {};
    if (end < static_cast<int>(r.cells.size()) && r.cells[static_cast<std::size_t>(end)].second_half)
        r.cells[static_cast<std::size_t>(end)] = {};
    for (int col = from_col; col < end; ++col) r.cells[static_cast<std::size_t>(col)] = {};
}

// Rows are never scrolled away; they only accumulate below.
void terminal_model::line_feed()
{
    ++row_;
    row_at(row_);
}

void terminal_model::put(char32_t code_point)
{
    const int columns = columns_of(code_point);
    // `at_margin_` is the deferred wrap, so only the next character moves to a new row. At width
    // 10 with `col_` 9, a wide character gives 9+2 > 10 and wraps, leaving column 9 as it was. The
    // row is marked `wrapped` so that a resize can join it again.
    if (at_margin_ || col_ + columns > how_.width) {  // the margin, or a wide character that does not fit
        row_at(row_).wrapped = true;
        line_feed();
        col_ = 0;
        at_margin_ = false;
    }
    erase(row_, col_, std::min(col_ + columns, how_.width));
    row_cells& r = row_at(row_);
    r.cells[static_cast<std::size_t>(col_)] = {code_point, false};
    // This only fails when the width is 1. There a wide character never fits, and it is drawn in
    // the single column without a second half.
    if (columns == 2 && col_ + 1 < how_.width) r.cells[static_cast<std::size_t>(col_ + 1)] = {0, true};
    col_ += columns;
    // Filling the last column leaves the cursor on it with the wrap still pending, as terminals
    // with deferred wrap do.
    if (col_ >= how_.width) {
        col_ = how_.width - 1;
        at_margin_ = true;
    }
}

// Only a single decimal parameter is understood; a ';' or '?' anywhere sends the whole sequence to
// `unknown_`. No digits means `number` is 0 and the count is 1, so both "ESC[C" and "ESC[1C" move
// one column.
void terminal_model::control_sequence(std::string_view parameters, char final)
{
    int number = 0;
    for (char c : parameters) {
        if (c < '0' || c > '9') {
            unknown_ += "ESC[";
            unknown_ += parameters;
            unknown_ += final;
            return;
        }
        number = number * 10 + (c - '0');
    }
    const int count = std::max(number, 1);
    switch (final) {
    // Moving up stops at row 0, while moving down has no limit and creates rows.
    case 'A': row_ = std::max(row_ - count, 0); break;
    case 'B':
        row_ += count;
        row_at(row_);
        break;
    case 'C': col_ = std::min(col_ + count, how_.width - 1); break;
    case 'D': col_ = std::max(col_ - count, 0); break;
    case 'K':
        // Only the default form, erasing to the end of the line, is modelled; other forms are
        // ignored without a record. The erased row no longer runs on into the next one.
        if (number != 0) break;
        erase(row_, col_, how_.width);
        row_at(row_).wrapped = false;
        break;
    case 'J':
        if (number != 0) break;
        erase(row_, col_, how_.width);
        row_at(row_).wrapped = false;
        // Rows below the cursor are dropped.
        rows_.resize(static_cast<std::size_t>(row_) + 1);
        break;
    case 'n':
        // At the right margin, xterm reports the last column, tmux and GNU screen the one past it.
        if (number == 6)
            answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" +
                        std::to_string(col_ + 1 + (at_margin_ && how_.rewrap != rewrap_kind::keeps_rows ? 1 : 0)) + "R";
        else unknown_ += "ESC[" + std::string(parameters) + "n";
        // At width 10 with the cursor waiting at the margin (`col_` 9), keeps_rows reports column
        // 10 and the other kinds report 11. The early return leaves `at_margin_` set.
        return;  // a report moves nothing
    default:
        unknown_ += "ESC[";
        unknown_ += parameters;
        unknown_ += final;
        return;
    }
    // Every cursor movement or erase cancels the pending wrap.
    at_margin_ = false;
}

void terminal_model::feed(std::string_view bytes)
{
    // `pending_` keeps an incomplete escape sequence or UTF-8 character from the previous call, so
    // output that is split across writes is parsed as if it came whole.
    pending_ += bytes;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const auto b = static_cast<unsigned char>(pending_[at]);
        if (b == 0x1B) {
            // An ESC that is the last byte waits for more input.
            if (at + 1 >= pending_.size()) break;
            if (pending_[at + 1] != '[') {
                unknown_ += "ESC";
                unknown_ += pending_[at + 1];
                at += 2;
                continue;
            }
            std::size_t end = at + 2;
            while (end < pending_.size() && pending_[end] >= 0x20 && pending_[end] <= 0x3F) ++end;
            // If the final byte has not arrived yet, the sequence waits.
            if (end >= pending_.size()) break;
            control_sequence(std::string_view(pending_).substr(at + 2, end - at - 2), pending_[end]);
            at = end + 1;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            switch (b) {
            case '\r': col_ = 0; at_margin_ = false; break;
            case '\n': line_feed(); col_ = 0; at_margin_ = false; break;
            case '\b':
                // Backspace while the wrap is pending only cancels the wrap, and the cursor stays
                // on the last column.
                if (!at_margin_) col_ = std::max(col_ - 1, 0);
                at_margin_ = false;
                break;
            case '\a': ++bells_; break;
            // Other controls are recorded in caret form; for example 0x01 gives '^A', because 0x01
            // ^ 0x40 = 0x41.
            default: unknown_ += "^" + std::string(1, static_cast<char>(b ^ 0x40)); break;
            }
            ++at;
            continue;
        }
        const utf8_char c = utf8_decode(pending_.data() + at, pending_.size() - at);
        // A character cut off at the end waits for its remaining bytes; a malformed one is drawn
        // as U+FFFD.
        if (c.status == utf8_char::kind::cut_off) break;
        put(c.status == utf8_char::kind::whole ? c.code_point : 0xFFFD);
        at += c.size;
    }
    // Only the bytes that were consumed are removed, and an unfinished tail stays pending.
    pending_.erase(0, at);
}

std::string terminal_model::take_answers()
{
    std::string taken;
    // The swap empties `answers_`, so each report is handed over only once.
    taken.swap(answers_);
    return taken;
}

std::vector<std::string> terminal_model::rows() const
{
    std::vector<std::string> text;
    for (const row_cells& r : rows_) {
        std::string row;
        for (const cell& c : r.cells) {
            // A wide character's own cell stands for both of its columns.
            if (c.second_half) continue;
            char utf8[4];
            // Blank cells read as spaces. After trimming, a row holding 'a', a blank, 'b' and then
            // blanks gives "a b", and trailing empty rows are dropped, so comparisons ignore blank
            // space.
            row.append(utf8, utf8_encode(c.code_point == 0 ? U' ' : c.code_point, utf8));
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text.push_back(row);
    }
    while (!text.empty() && text.back().empty()) text.pop_back();
    return text;
}

void terminal_model::resize(int width)
{
    if (how_.rewrap == rewrap_kind::keeps_rows) resize_keeping_rows(width);
    else resize_wrapping(width, how_.rewrap == rewrap_kind::rewraps_cells);
}

// The rows stay; what no longer fits is cut, and the cursor stops at the margin.
void terminal_model::resize_keeping_rows(int width)
{
    for (row_cells& r : rows_) {
        if (r.cells.size() > static_cast<std::size_t>(width)) {
            r.cells.resize(static_cast<std::size_t>(width));
            // If the kept last cell is a wide character whose second half was cut off, that cell
            // is blanked.
            if (!r.cells.empty() && r.cells.back().code_point != 0 && columns_of(r.cells.back().code_point) == 2)
                r.cells.back() = {};  // half a wide character is not drawn
        }
        // Every `wrapped` flag is cleared, so later resizes never join these rows again.
        r.wrapped = false;
    }
    how_.width = width;
    col_ = std::min(col_, width - 1);
    at_margin_ = false;
}

// The rows that the terminal wrapped flow again as one: by characters, the blank
// columns that wide characters left at the ends of rows dropped, a wide character
// never split; or by cells, every column of a wrapped row kept, a wide character
// split where the new margin falls. The cursor follows the cell it was on.
void terminal_model::resize_wrapping(int width, bool by_cells)
{
    struct item {
        cell c;
        bool cursor;  // the cursor was on it
    };
    std::vector<row_cells> flowed;
    int cursor_row = 0;
    int cursor_col = 0;
    // For example, at width 10 a cursor waiting at the margin counts as column 10.
    const int cursor_at_col = at_margin_ ? how_.width : col_;  // waiting at the margin: past the last column
    // A run of rows whose `wrapped` flag is set, together with the first row after it that is not
    // wrapped, forms one logical line.
    for (std::size_t first = 0; first < rows_.size();) {
        std::size_t last = first;
        while (last + 1 < rows_.size() && rows_[last].wrapped) ++last;
        // The logical line's cells.
        std::vector<item> items;
        bool cursor_here = false;
        std::size_t cursor_at = 0;
        for (std::size_t r = first; r <= last; ++r) {
            const std::vector<cell>& cells = rows_[r].cells;
            std::size_t used = cells.size();
            const bool row_of_cursor = static_cast<int>(r) == row_;
            // By characters, trailing blanks are dropped from every row, including a column a wide
            // character left empty when it did not fit. By cells, only the last row loses its
            // trailing blanks.
            if (!by_cells || r == last) {
                while (used > 0 && cells[used - 1].code_point == 0 && !cells[used - 1].second_half) --used;
            }
            for (std::size_t col = 0; col < used; ++col) {
                // By characters, second halves are dropped here and added again during layout; by
                // cells, they stay as cells of their own.
                if (!by_cells && cells[col].second_half) continue;
                if (row_of_cursor && static_cast<int>(col) == cursor_at_col) {
                    cursor_here = true;
                    cursor_at = items.size();
                }
                items.push_back({cells[col], false});
            }
            if (row_of_cursor && !cursor_here) {  // past the row's last character
                cursor_here = true;
                // By cells, the blank columns between the row's end and the cursor still count.
                // For example, with `used` 3 and the cursor at column 6, the cursor lands 3 items
                // past the end.
                cursor_at = items.size() + (by_cells ? static_cast<std::size_t>(cursor_at_col) - used : 0);
            }
        }
        // Laid out again.
        row_cells current;
        int col = 0;
        auto next_row = [&](bool wrapped) {
            current.wrapped = wrapped;
            current.cells.resize(static_cast<std::size_t>(width));
            flowed.push_back(current);
            current = {};
            col = 0;
        };
        // The loop runs to `items.size()` inclusive, so a cursor past the last item is placed too.
        for (std::size_t i = 0; i <= items.size(); ++i) {
            if (cursor_here && i == cursor_at) {
                const int columns = i < items.size() && !items[i].c.second_half && items[i].c.code_point != 0
                                        ? columns_of(items[i].c.code_point)
                                        : 1;
                // By cells, the cursor is on the cell of its index, on the next row past the
                // margin (GNU screen); by characters, past the last character it stays on
                // that character's row (tmux).
                if (by_cells ? col >= width : i < items.size() && col + columns > width) next_row(true);
                // This is the index the current row will take once it is pushed.
                cursor_row = static_cast<int>(flowed.size());
                cursor_col = col;
            }
            if (i == items.size()) break;
            const cell c = items[i].c;
            // By cells every cell takes one column, so a wide character and its second half can be
            // split apart across rows.
            const int columns = by_cells || c.code_point == 0 ? 1 : columns_of(c.code_point);
            if (col + columns > width) next_row(true);
            current.cells.push_back(c);
            // By characters, the second half follows its wide character again.
            if (!by_cells && columns == 2) current.cells.push_back({0, true});
            col += columns;
        }
        // Each logical line ends with a row that is not wrapped, and `next_row` pads every row to
        // the new width.
        next_row(false);
        first = last + 1;
    }
    rows_ = flowed;
    how_.width = width;
    row_ = cursor_row;
    col_ = std::min(cursor_col, width);
    at_margin_ = false;
    // The model keeps at least one row.
    if (rows_.empty()) rows_.resize(1);
}

// ---- The editor at the model ------------------------------------------------------------------

namespace {

// The editor measures width with the C library's rule, which depends on the locale, while the
// model uses is_wide. A disagreement between the two shows up as a mismatch in shows_its_line.
int library_columns(char32_t code_point) { return ::wcwidth(static_cast<wchar_t>(code_point)); }

} // namespace

editor_at_terminal::editor_at_terminal(terminal_model::settings how, bool answers)
    : terminal(how), oracle_history(how), screen(write_to_terminal, this), answers_(answers)
{
    editor.set_up({0x03, 0x1C, 0x1A, 0x04, true, true});  // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-D; ECHOCTL, ONLCR
    editor.set_column_rule(library_columns);
    editor.presume_rewrap(how.rewrap);
}

// Writes to the model always succeed.
bool editor_at_terminal::write_to_terminal(void* context, const char* bytes, std::size_t size)
{
    static_cast<editor_at_terminal*>(context)->terminal.feed(std::string_view(bytes, size));
    return true;
}

void editor_at_terminal::prints(std::string_view text)
{
    // The editor's query to the terminal goes out once, right after the first complete line the
    // program prints. It is flushed so that it reaches the model before the rest of the text; its
    // answer is only collected later, by answer() or take().
    if (!asked_) {
        const std::size_t line_break = text.find('\n');
        if (line_break != std::string_view::npos) {
            show(text.substr(0, line_break + 1));
            asked_ = true;
            editor.ask_terminal(width_unknown, screen);
            screen.flush();
            text.remove_prefix(line_break + 1);
        }
    }
    show(text);
}

editor_at_terminal::outcome editor_at_terminal::begins(std::size_t capacity, bool key_wait, bool answered_later)
{
    // A width of 0 tells the editor the width is unknown. `row_` gives the editor the text already
    // on the cursor's row.
    editor.begin({capacity, key_wait}, row_.data(), row_.size(), width_unknown ? 0 : terminal.width());
    // With `answered_later`, the editor first works without the terminal's reply, which then
    // arrives inside take() after the editor's first pass.
    return answered_later ? take() : answer();
}

editor_at_terminal::outcome editor_at_terminal::types(std::string_view keys)
{
    keys_ += keys;
    return take();
}

// The terminal, the oracle and the editor all take the new width. `answer_later` lets a test type
// keys before the reply arrives.
void editor_at_terminal::resize(int width, bool answer_later)
{
    terminal.resize(width);
    oracle_history.resize(width);
    editor.resize(width_unknown ? 0 : width, screen);
    screen.flush();
    if (!answer_later) answer();
}

editor_at_terminal::outcome editor_at_terminal::answer()
{
    answers_arrive();
    return take();
}

// What the terminal answered comes after the keys typed so far (or nowhere, from a
// terminal that never answers).
bool editor_at_terminal::answers_arrive()
{
    const std::string answered = terminal.take_answers();
    // A terminal that never answers has its reports thrown away. The function returns true only
    // when something new was queued.
    if (answers_) keys_ += answered;
    return answers_ && !answered.empty();
}

bool editor_at_terminal::stopped_and_continued()
{
    // 0x1A is the suspend character set up in the constructor.
    if (types("\x1a") != outcome::suspend) return false;
    const std::string line_shown = shown_line();
    // The oracle sees what the terminal shows on a stop, in this order: the row so far, the line
    // in caret form with "^Z" echoed, then the shell's lines.
    constexpr std::string_view shell = "\n[1]+  Stopped\n$ fg\n";
    terminal.feed(shell);
    oracle_history.feed(row_);
    oracle_history.feed(line_shown);
    oracle_history.feed("^Z");
    oracle_history.feed(shell);
    editor.draw_again(terminal.width(), screen);
    screen.flush();
    answer();
    return true;
}

std::vector<std::string> editor_at_terminal::oracle_rows(std::string_view shown_text) const
{
    // The oracle is copied so that its history stays unchanged.
    terminal_model oracle = oracle_history;
    oracle.feed(row_);
    oracle.feed(shown_text);
    return oracle.rows();
}

editor_at_terminal::cursor_place editor_at_terminal::oracle_cursor(std::string_view before_cursor,
                                                                   std::string_view following) const
{
    terminal_model oracle = oracle_history;
    oracle.feed(row_);
    oracle.feed(before_cursor);
    const int row = oracle.cursor_row();
    const int col = oracle.cursor_col();
    if (following.empty()) return {row, col, oracle.at_margin()};
    const int next = oracle.columns_of(utf8_decode(following.data(), following.size()).code_point);
    // If a character follows and the cursor is waiting at the margin or the character does not
    // fit, the cursor is expected at the start of the next row, where that character is drawn. For
    // example, at width 10 with col 9 and a wide character next, the place is {row+1, 0}.
    if (oracle.at_margin() || col + next > oracle.width()) return {row + 1, 0, false};
    return {row, col, false};
}

// The bytes [from, to) of the editor's line as it shows them.
std::string editor_at_terminal::shown(std::size_t from, std::size_t to) const
{
    std::string text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(editor.line());
    for (std::size_t at = from; at < to;) {
        // Controls appear in caret form; for example 0x7F gives '^?'.
        if (bytes[at] < 0x20 || bytes[at] == 0x7F) {
            text += '^';
            text += static_cast<char>(bytes[at] ^ 0x40);
            ++at;
            continue;
        }
        char utf8[4];
        std::size_t size = 0;
        // The call returns how many code page 932 bytes it consumed.
        at += cp932_char_to_utf8(bytes + at, to - at, utf8, size);
        text.append(utf8, size);
    }
    return text;
}

std::string editor_at_terminal::shown_line() const { return shown(0, editor.line_size()); }
std::string editor_at_terminal::shown_before_cursor() const { return shown(0, editor.cursor()); }

std::string editor_at_terminal::shown_at_cursor() const
{
    if (editor.cursor() >= editor.line_size()) return "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(editor.line());
    // A lead byte counts as a pair only when its trail byte is inside the line.
    const bool pair = cp932_is_lead_byte(bytes[editor.cursor()]) && editor.cursor() + 1 < editor.line_size();
    return shown(editor.cursor(), editor.cursor() + (pair ? 2 : 1));
}

bool editor_at_terminal::shows_its_line() const
{
    // The rows and the cursor place must both match.
    return oracle_rows(shown_line()) == terminal.rows() && oracle_cursor(shown_before_cursor(), shown_at_cursor()) == cursor();
}

// `row_` tracks the text since the last line break. Each finished part goes into `oracle_history`,
// and the text after the break starts `row_` again.
void editor_at_terminal::show(std::string_view text)
{
    terminal.feed(text);
    const std::size_t line_break = text.rfind('\n');
    if (line_break == std::string_view::npos) {
        row_ += text;
        return;
    }
    oracle_history.feed(row_);
    oracle_history.feed(text.substr(0, line_break + 1));
    row_ = text.substr(line_break + 1);
}

editor_at_terminal::outcome editor_at_terminal::take()
{
    // Each pass flushes the editor's output into the model, which may produce reports. Those are
    // queued as keys, and the loop repeats while the editor is still editing. Keys the editor did
    // not take stay in `keys_`.
    for (;;) {
        std::size_t taken = 0;
        const outcome result = editor.take_keys(keys_.data(), keys_.size(), taken, screen);
        keys_.erase(0, taken);
        screen.flush();
        if (!answers_arrive() || result != outcome::editing) {
            if (result == outcome::line_entered) ended_line();
            return result;
        }
    }
}

// The line went to the program: the oracle saw it typed and Enter.
void editor_at_terminal::ended_line()
{
    oracle_history.feed(row_);
    oracle_history.feed(shown_line());
    oracle_history.feed("\n");
    // After the "\n", the next row starts out empty.
    row_.clear();
}
