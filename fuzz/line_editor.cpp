// Fuzz target: the terminal's line editor on any keys, terminal widths, line
// capacities and prompts, at a model of the terminal (tests/terminal_model.h) that
// draws ambiguous characters one or two columns wide, keeps or wraps its rows again
// when its width changes, and answers the editor's questions or never does.
//
// Input: width byte (2 to 201), capacity byte (0: none known), flags byte (1: a key
// wait; 2: ambiguous characters two columns wide; 4: a change of width after each
// piece of keys; 8: Ctrl-Z, the shell's lines and fg after each piece; 16 and 32: the
// terminal wraps its rows again, by characters (16) or by cells (32); 64: the
// terminal never answers), piece size byte (0: all at once), prompt size byte, the
// prompt (UTF-8 as printed), then the keys. Checked after each piece:
//   - no more keys are taken than were given;
//   - the line is whole code page 932 characters, at most line_room bytes, all of
//     them what the console keeps (at a key wait, of what follows its byte), and
//     nothing the console would read otherwise than shown (NUL, a line end, 0x1A
//     inside a line);
//   - the screen shows the prompt and the line, and the cursor stands in it, as a
//     terminal that was only printed the prompt and the line shows them (of a long
//     input, after every few pieces and the last).
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/cp932.h"
#include "console/utf8_port.h"
#include "fuzz/fuzz_input.h"
#include "tests/terminal_model.h"

namespace {

bool whole_characters(const char* line, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) at += cp932_is_lead_byte(static_cast<unsigned char>(line[at])) ? 2 : 1;
    return at == size;
}

bool read_as_shown(const char* line, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b == 0 || b == '\r' || b == '\n' || (b == 0x1A && size != 1)) return false;
    }
    return true;
}

// A prompt as the program prints it at a terminal: characters of code page 932
// (any other, and a malformed piece, as '?'), a control character shown as ^X, no
// line break.
std::string as_printed(const std::string& text)
{
    std::string printed;
    for (std::size_t at = 0; at < text.size();) {
        const utf8_char c = utf8_decode(text.data() + at, text.size() - at);
        at += c.size;
        if (c.status != utf8_char::kind::whole) {
            printed += '?';
        } else if (c.code_point < 0x20 || c.code_point == 0x7F) {
            printed += '^';
            printed += static_cast<char>(c.code_point ^ 0x40);
        } else if (c.code_point > 0xFFFF || cp932_code_for(c.code_point) == 0) {
            printed += '?';  // the program prints nothing but what code page 932 holds
        } else {
            char utf8[4];
            printed.append(utf8, utf8_encode(c.code_point, utf8));
        }
    }
    return printed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");  // the C library's columns, as the program asks them
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input in(data, size);
    int width = 2 + in.byte() % 200;
    const std::size_t capacity = in.byte();
    const std::uint8_t flags = in.byte();
    const std::size_t piece = chunk_from(in.byte());
    const std::size_t prompt_size = in.byte();
    const std::string rest = in.rest();
    const std::string prompt = as_printed(rest.substr(0, prompt_size));
    const std::string keys = rest.substr(std::min(prompt_size, rest.size()));

    const bool key_wait = (flags & 1) != 0;
    const bool answers = (flags & 64) == 0;
    const rewrap_kind kind = (flags & 32) != 0   ? rewrap_kind::rewraps_cells
                             : (flags & 16) != 0 ? rewrap_kind::rewraps_characters
                                                 : rewrap_kind::keeps_rows;
    // A terminal that never answers is drawn with the C library's widths.
    const int ambiguous = (flags & 2) != 0 && answers ? 2 : 1;
    static editor_at_terminal* t = nullptr;
    delete t;
    t = new editor_at_terminal({width, ambiguous, kind}, answers);
    t->prints("\n" + prompt);
    editor_at_terminal::outcome result = t->begins(capacity, key_wait);

    // Goes on as the program does until the editor waits for more keys: a new line
    // after one entered (or Ctrl-D), the line drawn again after a signal that changed nothing.
    auto settle = [&](editor_at_terminal::outcome result) {
        while (result != editor_at_terminal::outcome::editing) {
            if (result == editor_at_terminal::outcome::line_entered || result == editor_at_terminal::outcome::input_ended) {
                t->prints("\n" + prompt);
                result = t->begins(capacity, key_wait);
                continue;
            }
            t->editor.redraw(t->screen);
            result = t->types("");
        }
    };
    settle(result);
    // The screen is read after every piece, or, of a long input, after every few
    // pieces and the last: reading it costs as much as the conversation is long.
    const std::size_t pieces = piece == SIZE_MAX ? 1 : (keys.size() + piece - 1) / piece;
    const std::size_t stride = std::max<std::size_t>(1, pieces / 32);
    std::size_t pieces_given = 0;
    for (std::size_t at = 0; at < keys.size();) {
        const std::size_t given = std::min(piece, keys.size() - at);
        settle(t->types(std::string_view(keys).substr(at, given)));
        at += given;
        ++pieces_given;
        if (flags & 4) {
            width = 2 + (width * 7 + 13) % 200;
            t->resize(width, true);
            settle(t->answer());
        }
        if (flags & 8) {
            t->stopped_and_continued();
            settle(t->answer());
        }

        const line_editor& editor = t->editor;
        const std::size_t line_size = editor.line_size();
        FUZZ_CHECK(line_size <= line_editor::line_room);
        FUZZ_CHECK(whole_characters(editor.line(), line_size));
        FUZZ_CHECK(read_as_shown(editor.line(), line_size));
        const std::size_t waited = key_wait && line_size > 0 ? 1 : 0;
        if (capacity > 0)
            FUZZ_CHECK(console_kept_size(editor.line() + waited, line_size - waited, capacity) == line_size - waited);
        const bool read_now = pieces_given % stride == 0 || at == keys.size();
        if (read_now && !editor.waits_for_an_answer()) FUZZ_CHECK(t->shows_its_line());
        FUZZ_CHECK(t->terminal.unknown().empty());
    }
    return 0;
}
