// What the line editor needs to know of a character beyond its code page 932 bytes:
// whether a terminal may draw it one column wide or two, and the kind of word it
// belongs to for Ctrl-W.
#pragma once

#include <cstdint>

// True for the East Asian ambiguous characters among those that code page 932
// holds (※ ○ → … ① α ─, and U+FFFD, which shows a byte the code page does not
// define): one column wide at most terminals, two at the terminals of many Japanese
// players. The C library always says one.
bool is_east_asian_ambiguous(char32_t code_point);

// The kinds of characters whose runs make the words of a Japanese line.
enum class character_kind : std::uint8_t {
    space,            // ' ' and the ideographic space
    kanji,            // 漢字, with 々 〆 〇
    hiragana,
    katakana,         // full and half width
    prolonged_sound,  // ー ｰ: of the kana around it
    letter_or_digit,  // Latin letters and digits, full and half width
    symbol,           // everything else: punctuation, signs, control characters
};

character_kind character_kind_of(char32_t code_point);
