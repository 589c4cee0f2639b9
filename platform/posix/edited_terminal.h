// Standard input and output as one terminal where the program edits each typed
// line itself (line_editor): the port hands over each line, in code page 932, once
// Enter is pressed, and follows what the program prints to know where a line begins.
#pragma once

#include <signal.h>
#include <time.h>

#include "platform/posix/line_editor.h"
#include "platform/posix/posix_console.h"

class edited_terminal : public standard_streams {
public:
    // Made when the program is compiled: nothing runs at start-up to make it. (Its
    // buffers are zeros in the program file's data, beside the pointer to its
    // functions, which is not zero.)
    constexpr edited_terminal() = default;

    void set_up(const line_editor::terminal_setup& setup, column_rule columns, rewrap_kind presumed);

    void before_read(read_purpose purpose, std::size_t line_capacity) override
    {
        limit_ = {line_capacity, purpose == read_purpose::key};
    }
    std::size_t read_some(char* into, std::size_t size) override;
    write_outcome write_all(const char* bytes, std::size_t size) override;

    // Reads the answers to questions still on their way when the program ends (for
    // a moment at most), so that the shell does not take them for typed keys.
    void take_late_answers();

private:
    static bool write_to_terminal(void* context, const char* bytes, std::size_t size);
    bool edit_line();
    bool take_keys(bool& line_entered);
    bool wait_for_keys(const sigset_t& wakeups_let_in);
    int wait_until_readable(const sigset_t& wakeups_let_in);
    void see_to_signals();
    void start_answer_clock(bool was_waiting);
    write_outcome write_shown(const char* bytes, std::size_t size);
    void follow_row(const char* bytes, std::size_t size);

    line_editor editor_;
    screen_text screen_;
    line_editor::limit limit_{};
    int write_error_ = 0;        // of the editor's own drawing: the next print reports it
    bool terminal_asked_ = false; // the widths are asked once, at the first line break printed
    timespec answer_due_{};      // when the answer to a question about the screen is overdue

    // What the program has printed since its last line break: the prompt, in UTF-8.
    char row_[4096] = {};
    std::size_t row_size_ = 0;
    bool row_too_long_ = false;  // more than row_ holds: the line begins on a row of its own
    // Keys read and not yet taken: the rest of a paste, or half an escape sequence.
    char keys_[4096] = {};
    std::size_t keys_start_ = 0;
    std::size_t keys_end_ = 0;
    // The line entered and its line feed, as the console takes it.
    char line_ready_[line_editor::line_room + 1] = {};
    std::size_t line_ready_start_ = 0;
    std::size_t line_ready_end_ = 0;
};
