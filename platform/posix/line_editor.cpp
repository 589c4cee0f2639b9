#include "platform/posix/line_editor.h"

#include <algorithm>
#include <cstring>

#include "console/cp932.h"
#include "console/utf8_port.h"
#include "platform/posix/character_kinds.h"

// ---- The screen's bytes ------------------------------------------------------------------

void screen_text::write(const char* bytes, std::size_t size)
{
    if (failed_ || size == 0) return;
    if (!write_(context_, bytes, size)) failed_ = true;
}

void screen_text::add(const char* bytes, std::size_t size)
{
    if (write_ == nullptr) return;  // drawn nowhere
    if (size > sizeof bytes_ - size_) flush();
    if (size > sizeof bytes_) {
        write(bytes, size);
        return;
    }
    std::memcpy(bytes_ + size_, bytes, size);
    size_ += size;
}

void screen_text::add(const char* text) { add(text, std::strlen(text)); }

void screen_text::add_escape(int count, char final)
{
    if (count <= 0) return;
    char sequence[16] = "\x1b[";
    char digits[12];
    std::size_t digit_count = 0;
    for (; count > 0; count /= 10) digits[digit_count++] = static_cast<char>('0' + count % 10);
    std::size_t size = 2;
    while (digit_count > 0) sequence[size++] = digits[--digit_count];
    sequence[size++] = final;
    add(sequence, size);
}

void screen_text::flush()
{
    if (size_ > 0 && write_ != nullptr) write(bytes_, size_);
    size_ = 0;
}

namespace {

// The terminal's sequences: every terminal that is not a dumb one knows them.
constexpr char clear_to_end_of_screen[] = "\x1b[J";
constexpr char clear_to_end_of_row[] = "\x1b[K";
// The terminal answers ESC [ row ; column R.
constexpr char where_is_the_cursor[] = "\x1b[6n";
// Far beyond any right margin: the cursor stops at the last column.
constexpr char to_the_right_margin[] = "\x1b[999C";
// An East Asian ambiguous character, drawn to see how many columns it takes.
constexpr char ambiguous_sample[] = "※";
constexpr int default_width = 80;  // until a terminal that does not say tells

constexpr unsigned char delete_key = 0x7F;
constexpr unsigned char quote_key = 0x16;  // Ctrl-V

bool is_control(unsigned char b) { return b < 0x20 || b == delete_key; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Whether `keys` begin with a cursor position report, ESC [ row ; column R.
line_editor::report_form line_editor::position_report_at(const char* keys, std::size_t size)
{
    const char form[] = "\x1b[0;0R";  // a 0 stands for one or more digits
    std::size_t at = 0;
    for (const char* expected = form; *expected != '\0'; ++expected) {
        if (at == size) return report_form::cut_off;
        if (*expected != '0') {
            if (keys[at++] != *expected) return report_form::none;
            continue;
        }
        if (!is_digit(keys[at])) return report_form::none;
        while (at < size && is_digit(keys[at])) ++at;
    }
    return report_form::whole;
}

namespace {

// The code point of the code page 932 character at `position`, for its kind.
char32_t code_point_at(const char* bytes, std::size_t size, std::size_t position)
{
    char text[4];
    std::size_t text_size = 0;
    cp932_char_to_utf8(reinterpret_cast<const unsigned char*>(bytes + position), size - position, text, text_size);
    return utf8_decode(text, text_size).code_point;
}

// A line that the console hands on whole and that the screen shows as it is read:
// no NUL (the end of a text), no line end inside it, and a 0x1A (which ends the
// data of the read it arrives in) only as the whole line, where it is the end of
// input for that read.
bool line_reads_as_shown(const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0 || b == '\r' || b == '\n') return false;
        if (b == static_cast<unsigned char>(end_of_data_byte) && size != 1) return false;
    }
    return true;
}

} // namespace

// ---- Questions to the terminal ------------------------------------------------------------

bool line_editor::ask(question what, screen_text& screen)
{
    if (asked_count_ == questions_room) return false;  // never so many unanswered: not asked
    asked_[(asked_first_ + asked_count_) % questions_room] = {what, resize_serial_};
    ++asked_count_;
    screen.add(where_is_the_cursor);
    return true;
}

// Draws the sample where the cursor stands, at the start of a row, and asks where
// the cursor went; the caller erases it.
void line_editor::ask_ambiguous_width(screen_text& screen)
{
    screen.add(ambiguous_sample);
    ask(question::ambiguous_width, screen);
}

void line_editor::ask_terminal(bool width_unknown, screen_text& screen)
{
    screen.add("\r");
    ask_ambiguous_width(screen);
    if (width_unknown) {
        screen.add(to_the_right_margin);
        ask(question::window_width, screen);
    }
    screen.add("\r");
    screen.add(clear_to_end_of_row);
}

void line_editor::take_position_report(int col, screen_text& screen)
{
    if (asked_count_ == 0) return;  // a key that looks like one (Shift-F3 at some terminals)
    const asked answered = asked_[asked_first_];
    asked_first_ = (asked_first_ + 1) % questions_room;
    --asked_count_;
    answers_ = true;
    switch (answered.what) {
    case question::ambiguous_width:
        if (col == 2 || col == 3) {  // the sample was drawn from the first column
            const int library_says = columns_of_(0x203B) == 2 ? 2 : 1;
            const int before = ambiguous_columns_ != 0 ? ambiguous_columns_ : library_says;
            ambiguous_columns_ = col - 1;
            widths_told_ = widths_told_ || ambiguous_columns_ != before;
        }
        break;
    case question::window_width:
        if (col > 0 && col != width_) {
            width_ = col;
            widths_told_ = true;
        }
        break;
    case question::position_after_resize:
        if (holding_ && answered.serial == resize_serial_) finish_resize(&col, screen);
        return;
    }
    // Once the terminal has answered every question about its widths, the line is
    // drawn again if they are not those it was drawn with.
    for (std::size_t i = 0; i < asked_count_; ++i)
        if (asked_[(asked_first_ + i) % questions_room].what != question::position_after_resize) return;
    if (widths_told_) widths_changed(screen);
    widths_told_ = false;
}

// The terminal has said widths other than those the line began with. It drew the
// prompt, and what was typed at its end, with its own: the cursor stands where they
// put it. The prompt and the line are drawn again from there.
void line_editor::widths_changed(screen_text& screen)
{
    if (!editing_ || holding_) return;  // the next line, or the resize, draws with them
    // At the right margin, the cursor is still on the row it fills.
    const place cursor = advance_over(line_, size_, cursor_, end_of_row_text(width_), width_);
    draw_from_prompt(cursor.row, screen);
}

// ---- Starting a line ---------------------------------------------------------------------

void line_editor::set_width(int width)
{
    if (width > 0) width_ = width;
    else if (width_ == 0) width_ = default_width;
}

void line_editor::begin(const limit& line_limit, const char* row_text, std::size_t row_size, int width)
{
    limit_ = line_limit;
    row_text_ = row_text;
    row_size_ = row_size;
    set_width(width);
    size_ = 0;
    cursor_ = 0;
    quote_next_ = false;
    browsing_ = 0;
    editing_ = true;
    holding_ = false;
    ++resize_serial_;  // what was asked about an earlier line's screen no longer matters
    start_after_row_text();
}

// Where the cursor stands after the row's text as the terminal shows it on rows
// `width` wide: each character in its columns, a wide one that finds a single
// column left on a row put on the next. A column of `width` is the right margin.
line_editor::place line_editor::end_of_row_text(int width) const
{
    place at{0, 0};
    for (std::size_t i = 0; i < row_size_;) {
        const utf8_char c = utf8_decode(row_text_ + i, row_size_ - i);
        i += c.size;
        const char32_t code_point = c.status == utf8_char::kind::whole ? c.code_point : 0xFFFD;  // shown as U+FFFD
        if (code_point < 0x20 || code_point == delete_key) continue;  // never printed raw to a terminal
        at = advance(at, columns_of(code_point), width);
    }
    return at;
}

// Where the row's text leaves the cursor: the line begins there. At the right
// margin the cursor waits on the row's last column, and the line's first
// character wraps to the next row as the terminal wraps it: the rows stay one line
// of text to a terminal that wraps its rows again, and no line ends in a wrap of
// the editor's own that would join it to the row after it.
void line_editor::start_after_row_text()
{
    start_ = end_of_row_text(width_);
    shown_cursor_ = start_;
    shown_end_ = start_;
}

// ---- Keys ------------------------------------------------------------------------------------

line_editor::outcome line_editor::take_keys(const char* keys, std::size_t size, std::size_t& taken,
                                            screen_text& screen)
{
    outcome result = outcome::editing;
    std::size_t at = 0;
    while (at < size && result == outcome::editing) {
        const auto b = static_cast<unsigned char>(keys[at]);
        if (after_return_) {  // CR LF, as a paste from Windows ends its lines, is one line end
            after_return_ = false;
            if (b == '\n') {
                ++at;
                continue;
            }
        }
        if (quote_next_ && b == 0x1B && asked_count_ > 0) {  // an answer is not a key to quote
            const report_form form = position_report_at(keys + at, size - at);
            if (form == report_form::cut_off) break;
            if (form == report_form::whole) {
                const std::size_t used = take_escape(keys + at, size - at, screen);
                quote_next_ = true;  // still waiting for the key to quote
                at += used;
                continue;
            }
        }
        if (quote_next_ && b < 0x80) {  // Ctrl-V and a control key: the byte itself
            quote_next_ = false;
            any_key_yet_ = true;
            insert(b, drawn(screen));
            ++at;
            continue;
        }
        if (b == 0x1B) {
            const std::size_t used = take_escape(keys + at, size - at, screen);
            if (used == 0) break;  // the rest of the sequence is still on its way
            at += used;
            continue;
        }
        if (is_control(b)) {
            any_key_yet_ = true;
            ++at;
            result = take_control_key(b, screen);
            continue;
        }
        const utf8_char c = utf8_decode(keys + at, size - at);
        if (c.status == utf8_char::kind::cut_off) break;  // the rest of the character comes in the next read
        at += c.size;
        quote_next_ = false;
        const bool skipped = !any_key_yet_ && c.status == utf8_char::kind::whole && utf8_skipped_at_start(c.code_point);
        any_key_yet_ = true;
        if (skipped) continue;
        const unsigned code = c.status == utf8_char::kind::whole ? cp932_code_for(c.code_point) : 0;
        insert(code != 0 ? code : '?', drawn(screen));  // what the lord hears of a character he cannot
    }
    taken = at;
    return result;
}

line_editor::outcome line_editor::take_control_key(unsigned char key, screen_text& screen)
{
    // A key that ends the edit or leaves the terminal to another program: the line
    // is drawn first, as the terminal presumably shows it.
    const bool ends_the_edit = key == '\r' || key == '\n' || key == setup_.interrupt || key == setup_.quit ||
                               key == setup_.suspend || (key == setup_.end_of_input && size_ == 0);
    if (ends_the_edit && holding_) answer_overdue(screen);
    screen_text& out = drawn(screen);

    if (key == setup_.interrupt) return ask_for_signal(outcome::interrupt, key, out);
    if (key == setup_.quit) return ask_for_signal(outcome::quit, key, out);
    if (key == setup_.suspend) return ask_for_signal(outcome::suspend, key, out);
    if (key == setup_.end_of_input) {
        if (size_ == 0) {
            editing_ = false;
            return outcome::input_ended;
        }
        if (cursor_ < size_) erase(cursor_, next_char(cursor_), out);  // text is never sent without Enter
        return outcome::editing;
    }
    switch (key) {
    case 0x01: move_to(0, out); break;                                           // Ctrl-A
    case 0x05: move_to(size_, out); break;                                       // Ctrl-E
    case 0x08:                                                                   // Ctrl-H
    case delete_key:                                                             // Backspace
        if (cursor_ > 0) erase(previous_char(cursor_), cursor_, out);
        break;
    case 0x0B: erase(cursor_, size_, out); break;                                // Ctrl-K
    case 0x15: erase(0, cursor_, out); break;                                    // Ctrl-U
    case 0x17: erase_word(out); break;                                           // Ctrl-W
    case 0x0C: redraw(out); break;                                               // Ctrl-L
    case '\r':
        after_return_ = true;
        return enter(out);
    case '\n': return enter(out);
    case quote_key: quote_next_ = true; break;
    default: bell(out); break;
    }
    return outcome::editing;
}

// An escape sequence at the start of `keys`: a cursor key, Home, End or Delete as
// terminals send them (ESC [ ... or ESC O ...), or the terminal's answer to a
// question; any other is taken and ignored. Returns the bytes it takes; 0 when the
// rest of it is still to come. A lone Escape does nothing, so waiting for the rest
// of a sequence that a slow link split costs nothing.
std::size_t line_editor::take_escape(const char* keys, std::size_t size, screen_text& screen)
{
    quote_next_ = false;
    if (size < 2) return 0;
    const char kind = keys[1];
    if (kind != '[' && kind != 'O') return 1;  // Escape and a key (Alt and a key): the key as typed
    std::size_t end = 2;
    if (kind == '[') {
        while (end < size && keys[end] >= 0x20 && keys[end] <= 0x3F) ++end;  // parameters
    }
    constexpr std::size_t longest = 32;
    if (end >= size) return end > longest ? size : 0;
    const char final = keys[end];
    if (final < 0x40 || final > 0x7E) return end;  // broken off by another key, which is taken next
    // The first two parameters; any beyond 9999 is none of ours.
    int numbers[2] = {0, 0};
    std::size_t which = 0;
    for (std::size_t i = 2; i < end && which < 2; ++i) {
        if (keys[i] == ';') ++which;
        else if (keys[i] >= '0' && keys[i] <= '9' && numbers[which] < 10000) numbers[which] = numbers[which] * 10 + (keys[i] - '0');
    }
    screen_text& out = drawn(screen);
    switch (final) {
    case 'A': browse_history(1, out); break;
    case 'B': browse_history(-1, out); break;
    case 'C': if (cursor_ < size_) move_to(next_char(cursor_), out); break;
    case 'D': if (cursor_ > 0) move_to(previous_char(cursor_), out); break;
    case 'H': move_to(0, out); break;
    case 'F': move_to(size_, out); break;
    case 'R': if (kind == '[') take_position_report(numbers[1], screen); break;
    case '~':
        if (numbers[0] == 1 || numbers[0] == 7) move_to(0, out);              // Home
        else if (numbers[0] == 4 || numbers[0] == 8) move_to(size_, out);     // End
        else if (numbers[0] == 3 && cursor_ < size_) erase(cursor_, next_char(cursor_), out);  // Delete
        break;
    default: break;
    }
    return end + 1;
}

line_editor::outcome line_editor::enter(screen_text& screen)
{
    move_cursor(shown_cursor_, shown_end_, screen);
    shown_cursor_ = shown_end_;
    new_row(screen);  // as the terminal's echo of Enter: CR LF
    remember_line();
    editing_ = false;
    return outcome::line_entered;
}

// The cursor goes to the end of the line and the terminal's way of showing the key
// follows it (^C), as the terminal itself shows it; the caller sends the signal.
line_editor::outcome line_editor::ask_for_signal(outcome signal, unsigned char key, screen_text& screen)
{
    move_cursor(shown_cursor_, shown_end_, screen);
    shown_cursor_ = shown_end_;
    if (setup_.echo) {
        const char shown[2] = {'^', static_cast<char>(key ^ 0x40)};
        screen.add(shown, sizeof shown);
        shown_cursor_ = advance(advance(shown_end_, 1, width_), 1, width_);  // two characters, which the margin may part
    }
    return signal;
}

// Ctrl-W: the word before the cursor as a Japanese reader sees one, the last run of
// one kind of character (kanji, hiragana, katakana, Latin letters and digits, other
// symbols), with the spaces after it. A prolonged sound mark belongs to the kana
// around it:
//     "今日は ラーメン|"  ->  "今日は |"        "今日は|"  ->  "今日|"
void line_editor::erase_word(screen_text& screen)
{
    auto kind_before = [&](std::size_t position) {
        return character_kind_of(code_point_at(line_, size_, previous_char(position)));
    };
    std::size_t from = cursor_;
    while (from > 0 && kind_before(from) == character_kind::space) from = previous_char(from);
    character_kind word = character_kind::prolonged_sound;  // until a character of a kind of its own
    for (; from > 0; from = previous_char(from)) {
        const character_kind kind = kind_before(from);
        if (kind == character_kind::space) break;
        if (kind == character_kind::prolonged_sound) {
            if (word != character_kind::prolonged_sound && word != character_kind::hiragana &&
                word != character_kind::katakana)
                break;
        } else if (word == character_kind::prolonged_sound) {
            word = kind;
        } else if (kind != word) {
            break;
        }
    }
    erase(from, cursor_, screen);
}

// ---- The line -------------------------------------------------------------------------------

void line_editor::insert(unsigned code, screen_text& screen)
{
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::size_t added = code > 0xFF ? 2 : 1;
    char changed[line_room];
    if (size_ + added > line_room) {
        bell(screen);
        return;
    }
    std::memcpy(changed, line_, cursor_);
    std::memcpy(changed + cursor_, bytes + (2 - added), added);
    std::memcpy(changed + cursor_ + added, line_ + cursor_, size_ - cursor_);
    if (!keeps_all(changed, size_ + added)) {  // the lord would not hear it as shown: refused
        bell(screen);
        return;
    }
    const bool at_end = cursor_ == size_;
    std::memcpy(line_, changed, size_ + added);
    size_ += added;
    cursor_ += added;
    if (!at_end) {
        redraw(screen);
        return;
    }
    // Typed at the end: only the new character is drawn, as the terminal's own echo would.
    const glyph g = glyph_at(cursor_ - added);
    place at = shown_end_;
    if (at.col + g.first_columns() > width_) leave_row(at, screen);
    screen.add(g.text, g.text_size);
    at = advance(at, g, width_);  // at the right margin, the cursor waits there
    shown_end_ = at;
    shown_cursor_ = at;
}

void line_editor::erase(std::size_t from, std::size_t to, screen_text& screen)
{
    if (from >= to) return;
    std::memmove(line_ + from, line_ + to, size_ - to);
    size_ -= to - from;
    cursor_ = from;
    redraw(screen);
}

void line_editor::move_to(std::size_t position, screen_text& screen)
{
    cursor_ = position;
    const place to = place_of(position);
    move_cursor(shown_cursor_, to, screen);
    shown_cursor_ = to;
}

// Shows another line in place of the one typed: as much of it as the lord would
// hear, with the bell when that is not all of it.
void line_editor::replace_line(const char* bytes, std::size_t size, screen_text& screen)
{
    std::memcpy(line_, bytes, size);
    size_ = size;
    if (!keeps_all(line_, size_)) {
        bell(screen);
        while (size_ > 0 && !keeps_all(line_, size_)) size_ = previous_char(size_);
    }
    cursor_ = size_;
    redraw(screen);
}

// ↑ (step 1) shows the line entered before the one shown, ↓ (-1) the one after,
// and past the newest, the line that was being typed.
void line_editor::browse_history(int step, screen_text& screen)
{
    if (step > 0 && browsing_ == history_count_) return;
    if (step < 0 && browsing_ == 0) return;
    if (browsing_ == 0) {
        std::memcpy(typed_.bytes, line_, size_);
        typed_.size = size_;
    }
    browsing_ = step > 0 ? browsing_ + 1 : browsing_ - 1;
    const history_entry& shown =
        browsing_ == 0 ? typed_ : history_[(history_newest_ + history_room - (browsing_ - 1)) % history_room];
    replace_line(shown.bytes, shown.size, screen);
}

// Keeps an entered line for ↑, unless it is empty or the same as the one before.
void line_editor::remember_line()
{
    if (size_ == 0) return;
    const history_entry& newest = history_[history_newest_];
    if (history_count_ > 0 && newest.size == size_ && std::memcmp(newest.bytes, line_, size_) == 0) return;
    history_newest_ = history_count_ == 0 ? 0 : (history_newest_ + 1) % history_room;
    std::memcpy(history_[history_newest_].bytes, line_, size_);
    history_[history_newest_].size = size_;
    history_count_ = std::min(history_count_ + 1, history_room);
}

// Whether the console keeps every byte of this line as it is shown: of the line
// itself, or at a key wait, of what follows the one byte that the wait takes.
bool line_editor::keeps_all(const char* bytes, std::size_t size) const
{
    if (size > line_room || !line_reads_as_shown(bytes, size)) return false;
    if (limit_.line_capacity == 0) return true;
    const std::size_t waited = limit_.key_wait && size > 0 ? 1 : 0;
    return console_kept_size(bytes + waited, size - waited, limit_.line_capacity) == size - waited;
}

std::size_t line_editor::next_char(std::size_t position) const
{
    const bool pair = cp932_is_lead_byte(static_cast<unsigned char>(line_[position])) && position + 1 < size_;
    return position + (pair ? 2 : 1);
}

std::size_t line_editor::previous_char(std::size_t position) const
{
    std::size_t start = 0;
    for (std::size_t next = 0; next < position; next = next_char(next)) start = next;
    return start;
}

// ---- The screen -------------------------------------------------------------------------------

// The columns the terminal gives a character: the ambiguous ones as it said, once it has.
int line_editor::columns_of(char32_t code_point) const
{
    if (ambiguous_columns_ != 0 && is_east_asian_ambiguous(code_point)) return ambiguous_columns_;
    return columns_of_(code_point) == 2 ? 2 : 1;
}

// A character of a line as the terminal shows it: a control byte as ^X, as the
// terminal's own echo shows one; any other in UTF-8, in the columns the terminal gives it.
line_editor::glyph line_editor::glyph_at(const char* bytes, std::size_t size, std::size_t position) const
{
    glyph g{};
    const auto b = static_cast<unsigned char>(bytes[position]);
    if (is_control(b)) {
        g.text[0] = '^';
        g.text[1] = static_cast<char>(b ^ 0x40);
        g.text_size = 2;
        g.columns = 2;
        g.splits = true;
        g.bytes = 1;
        return g;
    }
    g.bytes = cp932_char_to_utf8(reinterpret_cast<const unsigned char*>(bytes + position), size - position, g.text,
                                 g.text_size);
    g.columns = columns_of(utf8_decode(g.text, g.text_size).code_point);
    return g;
}

// Where a character of `columns` written at `at` ends, on rows `width` wide: on the
// next row when it does not fit on this one.
line_editor::place line_editor::advance(place at, int columns, int width) const
{
    if (at.col + columns > width) at = {at.row + 1, 0};
    at.col += columns;
    return at;
}

// Where a character of the line written at `at` leaves the cursor: a control
// character's caret notation is two characters, which the margin may part.
line_editor::place line_editor::advance(place at, const glyph& g, int width) const
{
    return g.splits ? advance(advance(at, 1, width), 1, width) : advance(at, g.columns, width);
}

// Where the character at `position` stands on the screen (or the end of the line).
// Where the characters of `bytes` before `position`, written from `at` on rows
// `width` wide, leave the cursor.
line_editor::place line_editor::advance_over(const char* bytes, std::size_t size, std::size_t position, place at,
                                             int width) const
{
    for (std::size_t p = 0; p < position;) {
        const glyph g = glyph_at(bytes, size, p);
        at = advance(at, g, width);
        p += g.bytes;
    }
    return at;
}

line_editor::place line_editor::place_of(std::size_t position) const
{
    place at = advance_over(line_, size_, position, start_, width_);
    // On a character, where it is drawn; past the end, where the last one left the
    // cursor, which may wait at the right margin.
    if (position < size_ && at.col + glyph_at(position).first_columns() > width_) at = {at.row + 1, 0};
    return at;
}

// The line from where it begins, the cursor there and everything after it cleared.
void line_editor::draw_line(screen_text& screen)
{
    place at = start_;
    for (std::size_t p = 0; p < size_;) {
        const glyph g = glyph_at(p);
        screen.add(g.text, g.text_size);  // where it does not fit, the terminal wraps it
        at = advance(at, g, width_);
        p += g.bytes;
    }
    shown_end_ = at;
}

// The last character of the prompt's row.
line_editor::glyph line_editor::last_of_row_text() const
{
    glyph last{};
    for (std::size_t i = 0; i < row_size_;) {
        const utf8_char c = utf8_decode(row_text_ + i, row_size_ - i);
        if (c.status == utf8_char::kind::whole && c.code_point >= 0x20 && c.code_point != delete_key) {
            last.text_size = c.size;
            std::memcpy(last.text, row_text_ + i, c.size);
            last.columns = columns_of(c.code_point);
        }
        i += c.size;
    }
    return last;
}

// The character that ends where the cursor waits at the right margin: the line's
// last, or with the line empty, the prompt's.
line_editor::glyph line_editor::glyph_before_margin() const
{
    if (size_ == 0) return last_of_row_text();
    glyph last = glyph_at(previous_char(size_));
    if (last.splits) {  // of ^X, the X
        last.text[0] = last.text[1];
        last.text_size = 1;
        last.columns = 1;
        last.splits = false;
    }
    return last;
}

// A character that does not fit on the cursor's row follows on the next: the
// terminal wraps it there itself. The column it leaves at the end of the row is
// erased, unless the row is full (the cursor then waits on its last character).
void line_editor::leave_row(place at, screen_text& screen)
{
    if (at.col < width_) screen.add(clear_to_end_of_row);
}

void line_editor::move_cursor(place from, place to, screen_text& screen)
{
    if (to.col >= width_) {  // waiting at the margin: reached by writing the character that ends there
        const glyph last = glyph_before_margin();
        move_cursor(from, {to.row, std::max(width_ - last.columns, 0)}, screen);
        screen.add(last.text, last.text_size);
        return;
    }
    if (to.row < from.row) screen.add_escape(from.row - to.row, 'A');
    if (to.row > from.row) screen.add_escape(to.row - from.row, 'B');
    if (to.col != from.col || from.col >= width_) {
        screen.add("\r");
        screen.add_escape(to.col, 'C');
    }
}

// The line, and the cursor put back where it is in the line.
void line_editor::draw_from_start(screen_text& screen)
{
    draw_line(screen);
    const place cursor = place_of(cursor_);
    move_cursor(shown_end_, cursor, screen);
    shown_cursor_ = cursor;
}

// The prompt's row and the line, from the start of the row `rows_up` above the
// cursor's, where the prompt begins: nothing above it is touched.
void line_editor::draw_from_prompt(int rows_up, screen_text& screen)
{
    screen.add_escape(rows_up, 'A');
    screen.add("\r");
    screen.add(clear_to_end_of_screen);
    screen.add(row_text_, row_size_);
    start_after_row_text();
    draw_from_start(screen);
}

// The line drawn again where it is. What follows it is cleared first, from where
// it begins; where that is the right margin, from the prompt's last character,
// which is written again so that the cursor waits after it.
void line_editor::redraw(screen_text& screen)
{
    if (start_.col < width_) {
        move_cursor(shown_cursor_, start_, screen);
        screen.add(clear_to_end_of_screen);
    } else {
        const glyph last = last_of_row_text();
        move_cursor(shown_cursor_, {start_.row, std::max(width_ - last.columns, 0)}, screen);
        screen.add(clear_to_end_of_screen);
        screen.add(last.text, last.text_size);
    }
    draw_from_start(screen);
}

void line_editor::draw_again(int width, screen_text& screen)
{
    set_width(width);
    if (holding_) {  // the screen is drawn anew: what was asked about the old one no longer matters
        holding_ = false;
        ++resize_serial_;
    }
    screen.add("\r");
    ask_ambiguous_width(screen);  // the terminal may be another one now (a detached session)
    draw_from_prompt(0, screen);
}

// ---- A change of width -----------------------------------------------------------------------

// The terminal moves the prompt and the line on a change of width as its kind does:
// it keeps its rows, or wraps them again, so the cursor's row below the prompt's
// first depends on which it did. The column it reports says which, where the kinds
// disagree on it; the line is drawn again from the prompt once it is known.
void line_editor::resize(int width, screen_text& screen)
{
    if (!editing_) {
        set_width(width);
        return;
    }
    if (!holding_) {  // the screen still shows this line, whatever is typed until the answer
        std::memcpy(before_resize_.line, line_, size_);
        before_resize_.size = size_;
        before_resize_.cursor = cursor_;
        before_resize_.width = width_;
        before_resize_.narrowest = width_;
    }
    set_width(width);
    before_resize_.narrowest = std::min(before_resize_.narrowest, width_);
    ++resize_serial_;
    holding_ = true;
    if (!answers_ || !ask(question::position_after_resize, screen)) finish_resize(nullptr, screen);
}

void line_editor::answer_overdue(screen_text& screen)
{
    if (holding_) finish_resize(nullptr, screen);
}

// Where the cursor stands after the change of width, in rows below the prompt's
// first and its column, if the terminal is of `kind`.
line_editor::place line_editor::cursor_after(rewrap_kind kind) const
{
    const screen_before_resize& before = before_resize_;
    const int old_width = before.width;
    // The prompt and the line as they were drawn, up to the cursor, and as their
    // characters flow again at the new width. A wide character that found a single
    // column left went to the next row, on both.
    place drawn = advance_over(before.line, before.size, before.cursor, end_of_row_text(old_width), old_width);
    place flowed = advance_over(before.line, before.size, before.cursor, end_of_row_text(width_), width_);
    const int columns = before.cursor < before.size ? glyph_at(before.line, before.size, before.cursor).first_columns() : 0;
    if (columns > 0 && drawn.col + columns > old_width) drawn = {drawn.row + 1, 0};
    // A terminal that wraps its characters again leaves a cursor that followed the
    // last of them past the right margin, on that character's row (tmux does).
    if (flowed.col + columns > width_ && columns > 0) flowed = {flowed.row + 1, 0};
    switch (kind) {
    case rewrap_kind::keeps_rows: return {drawn.row, std::min(drawn.col, before.narrowest - 1)};
    case rewrap_kind::rewraps_cells: {  // every cell flows, the one a wide character left blank too
        const int cells = drawn.row * old_width + drawn.col;
        return {cells / width_, cells % width_};
    }
    case rewrap_kind::rewraps_characters: break;
    }
    return flowed;
}

// Draws the line again after a change of width, from where the prompt now begins:
// as the kind of terminal whose cursor stands at the `reported` column (0 first) puts
// it, or without a report, as this terminal presumably does.
void line_editor::finish_resize(const int* reported_col, screen_text& screen)
{
    holding_ = false;
    constexpr rewrap_kind kinds[] = {rewrap_kind::keeps_rows, rewrap_kind::rewraps_characters,
                                     rewrap_kind::rewraps_cells};
    rewrap_kind chosen = rewrap_now();
    if (reported_col != nullptr) {
        int matches = 0;
        bool presumed_matches = false;
        rewrap_kind lowest = chosen;  // of those that match, the one that leaves the most rows above alone
        for (rewrap_kind kind : kinds) {
            if (cursor_after(kind).col != *reported_col - 1) continue;
            if (matches == 0 || cursor_after(kind).row < cursor_after(lowest).row) lowest = kind;
            ++matches;
            presumed_matches = presumed_matches || kind == chosen;
        }
        if (matches == 1) {  // the column shows which kind of terminal this is
            rewrap_ = lowest;
            learned_rewrap_ = true;
        }
        if (matches == 1 || (matches > 1 && !presumed_matches)) chosen = lowest;
    }
    draw_from_prompt(cursor_after(chosen).row, screen);
}
