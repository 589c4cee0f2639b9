#include "platform/posix/edited_terminal.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/terminal.h"

namespace {

// How long the editor waits for the terminal to say where the cursor went after a
// change of width before it draws the line as the terminal presumably shows it;
// terminals answer at once, over a slow link within a round trip.
constexpr long answer_wait_milliseconds = 1500;
// How long the answers still due may take to arrive when the program ends.
constexpr int late_answer_milliseconds = 200;

timespec now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec later_by(timespec t, long milliseconds)
{
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += (milliseconds % 1000) * 1'000'000;
    if (t.tv_nsec >= 1'000'000'000) {
        t.tv_sec += 1;
        t.tv_nsec -= 1'000'000'000;
    }
    return t;
}

// How long from `from` until `until`, never less than nothing.
timespec time_until(timespec until, timespec from)
{
    timespec left{until.tv_sec - from.tv_sec, until.tv_nsec - from.tv_nsec};
    if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1'000'000'000;
    }
    return left.tv_sec < 0 ? timespec{0, 0} : left;
}

} // namespace

void edited_terminal::set_up(const line_editor::terminal_setup& setup, column_rule columns, rewrap_kind presumed)
{
    screen_.set_writer(write_to_terminal, this);
    editor_.set_up(setup);
    editor_.set_column_rule(columns);
    editor_.presume_rewrap(presumed);
}

// The editor's own drawing goes straight to the terminal. A failure there ends the
// line as the end of input, and the program's next print reports it.
bool edited_terminal::write_to_terminal(void* context, const char* bytes, std::size_t size)
{
    auto& terminal = *static_cast<edited_terminal*>(context);
    const int error = write_fully(STDOUT_FILENO, bytes, size);
    if (error != 0 && terminal.write_error_ == 0) terminal.write_error_ = error;
    return error == 0;
}

std::size_t edited_terminal::read_some(char* into, std::size_t size)
{
    error_ = 0;
    if (line_ready_start_ == line_ready_end_ && !edit_line()) return 0;
    const std::size_t taken = std::min(size, line_ready_end_ - line_ready_start_);
    std::memcpy(into, line_ready_ + line_ready_start_, taken);
    line_ready_start_ += taken;
    return taken;
}

// What the program prints, as a terminal shows it (a control character as ^X). At
// the first line break, the cursor at the start of an empty row, the terminal is
// asked what the editor needs to know of it.
console_port::write_outcome edited_terminal::write_all(const char* bytes, std::size_t size)
{
    if (write_error_ != 0) {
        error_ = write_error_;
        return write_outcome::failed;
    }
    if (!terminal_asked_) {
        if (const void* found = std::memchr(bytes, '\n', size)) {
            const auto line_end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes) + 1;
            const write_outcome first = write_shown(bytes, line_end);
            if (first != write_outcome::written) return first;
            terminal_asked_ = true;
            editor_.ask_terminal(terminal_width() == 0, screen_);
            screen_.flush();
            bytes += line_end;
            size -= line_end;
        }
    }
    return write_shown(bytes, size);
}

console_port::write_outcome edited_terminal::write_shown(const char* bytes, std::size_t size)
{
    int error = 0;
    show_at_terminal(bytes, size, [&](const char* piece, std::size_t piece_size) {
        follow_row(piece, piece_size);
        error = write_fully(STDOUT_FILENO, piece, piece_size);
        return error == 0;
    });
    if (error == 0) return write_outcome::written;
    if (error == EPIPE) return write_outcome::reader_gone;
    error_ = error;
    return write_outcome::failed;
}

// Keeps the text after the last line break written: where the next line typed begins.
void edited_terminal::follow_row(const char* bytes, std::size_t size)
{
    std::size_t row_begins = size;
    while (row_begins > 0 && bytes[row_begins - 1] != '\n') --row_begins;
    if (row_begins > 0) {
        row_size_ = 0;
        row_too_long_ = false;
    }
    const std::size_t kept = std::min(size - row_begins, sizeof row_ - row_size_);
    std::memcpy(row_ + row_size_, bytes + row_begins, kept);
    row_size_ += kept;
    row_too_long_ = row_too_long_ || kept < size - row_begins;
}

// Edits one line until Enter, and leaves it with its line feed in line_ready_. False
// at end of input (Ctrl-D on an empty line, or the terminal gone), on a read error
// or when the terminal cannot be written.
bool edited_terminal::edit_line()
{
    sigset_t before;
    terminal_hold_wakeups(before);
    terminal_was_resized();  // what happened before this line is drawn already
    terminal_was_continued();
    if (row_too_long_) {  // where it begins is not known: on a row of its own
        screen_.add("\r\n");
        row_size_ = 0;
        row_too_long_ = false;
    }
    editor_.begin(limit_, row_, row_size_, terminal_width());
    bool entered = false;
    bool going_on = true;
    while (going_on) {
        going_on = take_keys(entered);
        screen_.flush();
        if (going_on) going_on = wait_for_keys(before);
        if (screen_.failed()) going_on = entered = false;
    }
    screen_.flush();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    return entered && !screen_.failed();
}

// Takes the keys read so far. False when the line is over: entered (`line_entered`)
// or the input ended.
bool edited_terminal::take_keys(bool& line_entered)
{
    std::size_t taken = 0;
    const bool was_waiting = editor_.waits_for_an_answer();
    const line_editor::outcome result = editor_.take_keys(keys_ + keys_start_, keys_end_ - keys_start_, taken, screen_);
    keys_start_ += taken;
    start_answer_clock(was_waiting);
    switch (result) {
    case line_editor::outcome::editing: return true;
    case line_editor::outcome::line_entered:
        std::memcpy(line_ready_, editor_.line(), editor_.line_size());
        line_ready_[editor_.line_size()] = '\n';
        line_ready_start_ = 0;
        line_ready_end_ = editor_.line_size() + 1;
        row_size_ = 0;  // the cursor is at the start of a new row
        line_entered = true;
        return false;
    case line_editor::outcome::input_ended: return false;
    case line_editor::outcome::interrupt:
    case line_editor::outcome::quit:
    case line_editor::outcome::suspend: break;
    }
    // A key of a signal: sent as the terminal would send it. Stopped and continued
    // (Ctrl-Z, fg), the line is drawn again where the shell left the cursor; when
    // the signal changed nothing (ignored), where it is.
    screen_.flush();
    terminal_send_signal(result == line_editor::outcome::interrupt ? SIGINT
                         : result == line_editor::outcome::quit    ? SIGQUIT
                                                                   : SIGTSTP);
    if (!terminal_was_continued()) editor_.redraw(screen_);
    else if (terminal_is_ours()) editor_.draw_again(terminal_width(), screen_);
    // else continued in the background (bg): drawn again at fg
    return true;
}

// Waits for more keys, and meanwhile draws the line again when the window changes
// size or the program is continued in the foreground. From the background it reads
// at once, as a program that reads its terminal does: the read stops it (SIGTTIN)
// until fg. False at end of input or on a read error.
bool edited_terminal::wait_for_keys(const sigset_t& wakeups_let_in)
{
    if (keys_start_ > 0) {  // what is left is kept at the start
        std::memmove(keys_, keys_ + keys_start_, keys_end_ - keys_start_);
        keys_end_ -= keys_start_;
        keys_start_ = 0;
    }
    const bool ours = terminal_is_ours();
    if (ours) {
        const int waited = wait_until_readable(wakeups_let_in);
        if (waited <= 0) return waited == 0;
    }
    if (keys_end_ == sizeof keys_) keys_end_ = 0;  // never left so long, but never read into no room
    // In the background the read stops the program, and the `fg` that continues it
    // must reach it there: its handler takes the terminal again and ends the read.
    sigset_t held;
    if (!ours) ::sigprocmask(SIG_SETMASK, &wakeups_let_in, &held);
    const ssize_t got = ::read(STDIN_FILENO, keys_ + keys_end_, sizeof keys_ - keys_end_);
    const int read_error = errno;
    if (!ours) ::sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = read_error;
    if (got > 0) keys_end_ += static_cast<std::size_t>(got);
    if (got == 0) return false;  // the terminal is gone
    if (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        error_ = errno;
        return false;
    }
    if (got < 0 && errno == EINTR) see_to_signals();
    return true;
}

// Waits in pselect, which a signal always interrupts, for keys to read: 1 when there
// are; 0 when the wait is over without any (an answer overdue, a resize, a continue,
// each seen to); -1 on an error.
int edited_terminal::wait_until_readable(const sigset_t& wakeups_let_in)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    const bool waiting = editor_.waits_for_an_answer();
    const timespec left = time_until(answer_due_, now());
    const int ready = ::pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, waiting ? &left : nullptr,
                                &wakeups_let_in);
    if (ready > 0) return 1;
    if (ready == 0) {
        editor_.answer_overdue(screen_);
        return 0;
    }
    if (errno != EINTR) {
        error_ = errno;
        return -1;
    }
    see_to_signals();
    return 0;
}

// Continued in the foreground: the prompt and the line drawn again where the shell
// left the cursor. Resized: the terminal is asked where the cursor now is.
void edited_terminal::see_to_signals()
{
    const bool continued = terminal_was_continued();
    const bool resized = terminal_was_resized();
    const bool was_waiting = editor_.waits_for_an_answer();
    if (continued && terminal_is_ours()) editor_.draw_again(terminal_width(), screen_);
    else if (resized) editor_.resize(terminal_width(), screen_);
    start_answer_clock(was_waiting);
}

// The editor has begun to wait for an answer (it was not before): it is due by now.
void edited_terminal::start_answer_clock(bool was_waiting)
{
    if (!was_waiting && editor_.waits_for_an_answer()) answer_due_ = later_by(now(), answer_wait_milliseconds);
}

void edited_terminal::take_late_answers()
{
    if (editor_.questions_pending() == 0 || !terminal_is_ours()) return;
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    while (editor_.questions_pending() > 0 && ::poll(&keys, 1, late_answer_milliseconds) > 0) {
        const ssize_t got = ::read(STDIN_FILENO, keys_ + keys_end_, sizeof keys_ - keys_end_);
        if (got <= 0) return;
        keys_end_ += static_cast<std::size_t>(got);
        std::size_t taken = 0;
        screen_text nowhere;
        editor_.take_keys(keys_ + keys_start_, keys_end_ - keys_start_, taken, nowhere);
        keys_start_ = keys_end_ = 0;
    }
}
