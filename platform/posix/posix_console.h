// The program's console on a POSIX system: standard input and output, a terminal
// or not, and how its locale says text is written there.
#pragma once

#include <cstddef>

#include "console/console.h"

// Writes all of `bytes` to the file descriptor `fd`, waiting in poll() while one that
// another program left non-blocking cannot take more (a terminal paused by Ctrl-S):
// 0, or the errno value of the write that failed.
int write_fully(int fd, const char* bytes, std::size_t size);

// Calls `put(piece, size)` with the pieces that show `bytes` at a terminal: text as
// it is, and each control character but the line feed in caret notation, as the line
// editor shows the control keys of a line, so that a line that holds one never
// writes an escape sequence back to the terminal: ESC -> "^[", DEL -> "^?". Stops
// when `put` returns false. (No byte of a UTF-8 or code page 932 character but the
// first is below 0x40.)
template <class Put>
void show_at_terminal(const char* bytes, std::size_t size, Put put)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b >= 0x20 && b != 0x7F) || b == '\n') continue;
        const char caret[2] = {'^', static_cast<char>(b ^ 0x40)};
        if (!put(bytes + run, i - run) || !put(caret, sizeof caret)) return;
        run = i + 1;
    }
    put(bytes + run, size - run);
}

// Reads file descriptor 0 and writes file descriptor 1, waiting (not failing)
// when either has been left non-blocking by another program.
class standard_streams : public console_port {
public:
    constexpr standard_streams() = default;

    std::size_t read_some(char* into, std::size_t size) override;
    write_outcome write_all(const char* bytes, std::size_t size) override;
    int last_error() const override { return error_; }

    // Output to a terminal: control characters shown as the terminal shows typed ones.
    void show_control_characters(bool shown) { controls_shown_ = shown; }

protected:
    int error_ = 0;

private:
    bool controls_shown_ = false;
};

// True for the names a C library gives UTF-8: "UTF-8", "utf8", "UTF8", ...
bool charset_is_utf8(const char* charset);

// True when a locale name such as "ja_JP.UTF-8" or "ja_JP.utf8@euro", or a
// charset alone ("UTF-8"), says UTF-8. Used when the named locale is not
// installed: the terminal behind it still speaks what its name says.
bool locale_name_is_utf8(const char* name);

// Whether a terminal in the locale that the environment names for LC_CTYPE
// speaks UTF-8. The C and POSIX locales count as UTF-8: they are what a bare
// container or an ssh session without a locale gets, in front of terminals that
// all speak UTF-8 today. A Shift_JIS (or any other) locale does not.
bool terminal_locale_is_utf8();
