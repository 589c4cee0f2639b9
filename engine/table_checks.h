// Compile-time checks of the ties between a table and the tables that its rows
// read from. Each stops the build by calling a function whose name is the fault;
// the compilers name it (see compile_time_fault in console/console.h).
#pragma once

#include <cstddef>

namespace compile_time_fault {
void a_row_of_this_kind_has_no_lines_at_its_code();
void a_code_that_has_lines_of_a_kind_is_on_a_row_of_another_kind();
void a_rows_number_is_not_its_place_in_the_table();
} // namespace compile_time_fault

// The rows tagged `kind` read their lines at code - first_code in a table of
// `line_sets` entries. They must be exactly the rows whose codes lie in
// first_code .. first_code + line_sets - 1: a row of that kind elsewhere would read
// past that table, and a row of another kind there would leave its lines unread.
template <class Row, std::size_t N, class Kind>
consteval bool rows_of_kind_match_their_lines(const Row (&rows)[N], Kind kind, int first_code, std::size_t line_sets)
{
    for (const Row& row : rows) {
        const bool has_lines = row.code >= first_code && row.code - first_code < static_cast<int>(line_sets);
        if (row.kind == kind && !has_lines) compile_time_fault::a_row_of_this_kind_has_no_lines_at_its_code();
        if (row.kind != kind && has_lines) compile_time_fault::a_code_that_has_lines_of_a_kind_is_on_a_row_of_another_kind();
    }
    return true;
}

// The rows are numbered first, first + 1, ... in table order: row i has the number
// first + i in its field `number`. A row left out, doubled or moved fails.
//     static_assert(rows_numbered_in_order(keywords, &keyword_entry::code, 0));
template <class Row, std::size_t N>
consteval bool rows_numbered_in_order(const Row (&rows)[N], int Row::*number, int first)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].*number != first + static_cast<int>(i)) compile_time_fault::a_rows_number_is_not_its_place_in_the_table();
    return true;
}
