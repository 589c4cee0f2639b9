// The terminal's line editor, in-process, against a model of the terminal
// (tests/terminal_model.h): whatever the keys, the widths the terminal gives the
// ambiguous characters, or what it does with its rows when its width changes, the
// screen shows the prompt and then exactly what the lord will hear, and the cursor
// stands where the next key acts.
//
// The oracle is a second model of the same terminal that is only printed to: the
// conversation's text as it came, the same changes of width, then the prompt and
// the line as plain text. The editor's screen must be that screen.
#include <clocale>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp932.h"
#include "console/utf8_port.h"
#include "platform/posix/line_editor.h"
#include "tests/support.h"
#include "tests/terminal_model.h"

namespace {

constexpr char BS[] = "\x7f";
constexpr char LEFT[] = "\x1b[D";
constexpr char RIGHT[] = "\x1b[C";
constexpr char HOME[] = "\x1b[H";
constexpr char END[] = "\x1b[F";
constexpr char UP[] = "\x1b[A";
constexpr char DOWN[] = "\x1b[B";
constexpr char DELETE[] = "\x1b[3~";
constexpr char CTRL_A[] = "\x01";
constexpr char CTRL_D[] = "\x04";
constexpr char CTRL_E[] = "\x05";
constexpr char CTRL_K[] = "\x0b";
constexpr char CTRL_L[] = "\x0c";
constexpr char CTRL_U[] = "\x15";
constexpr char CTRL_V[] = "\x16";
constexpr char CTRL_W[] = "\x17";
constexpr char ENTER[] = "\r";

// The program's first screen: its first line break is where the editor asks its questions.
constexpr std::string_view opening = "\n「鬼瓦の雷鳴」version.3\n\nそしてそなたの名を入力してくだされ → ";

using outcome = line_editor::outcome;

class LineEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
    static void TearDownTestSuite() { std::setlocale(LC_CTYPE, "C"); }

    // A game at a terminal of `how`: the opening, the name 太郎, the greeting and the
    // first prompt, where a line begins.
    std::unique_ptr<editor_at_terminal> at_the_first_prompt(terminal_model::settings how, bool answers = true)
    {
        auto t = std::make_unique<editor_at_terminal>(how, answers);
        t->prints(opening);
        t->begins(20);
        EXPECT_EQ(outcome::line_entered, t->types("太郎\r"));
        t->prints("\n鬼瓦＞おお、太郎、よくぞ参られた、楽にせい。\n太郎＞");
        t->begins();
        return t;
    }

    // The screen shows the conversation, the prompt and `shown` (UTF-8), and the cursor
    // stands before the character at `cursor` of it (npos: at the end); the lord hears
    // `heard` (UTF-8, as code page 932).
    static void shows(const editor_at_terminal& t, std::string_view shown, std::size_t cursor, std::string_view heard)
    {
        EXPECT_EQ(t.oracle_rows(shown), t.terminal.rows());
        if (cursor == std::string_view::npos) cursor = shown.size();
        std::string_view following = shown.substr(cursor);
        if (!following.empty()) following = following.substr(0, utf8_decode(following.data(), following.size()).size);
        const editor_at_terminal::cursor_place expected = t.oracle_cursor(shown.substr(0, cursor), following);
        const editor_at_terminal::cursor_place got = t.cursor();
        EXPECT_TRUE(expected == got) << "the cursor: at " << got.row << ", " << got.col << (got.at_margin ? " at the margin" : "")
                                     << " instead of " << expected.row << ", " << expected.col
                                     << (expected.at_margin ? " at the margin" : "");
        EXPECT_TRUE(t.shows_its_line());
        EXPECT_EQ(sjis(heard), t.heard());
        EXPECT_EQ("", t.terminal.unknown());
    }
};

struct key_case {
    const char* what;
    std::vector<std::string> keys;
    const char* heard;   // and shown
    std::size_t cursor;  // bytes of `heard` before the cursor; npos: at the end
};

const std::vector<key_case> key_cases = {
    {"Backspace twice, then others", {"太郎花", BS, BS, "次郎"}, "太次郎", std::string_view::npos},
    {"Ctrl-H is Backspace too", {"あいう", "\x08"}, "あい", std::string_view::npos},
    {"Ctrl-U erases up to the cursor", {"いうえお", LEFT, LEFT, CTRL_U, "あ"}, "あえお", 3},
    {"← and a character between", {"あう", LEFT, "い"}, "あいう", 6},
    {"→ back again", {"あいう", LEFT, LEFT, RIGHT, "x"}, "あいxう", 7},
    {"Home and End", {"いう", HOME, "あ", END, "え"}, "あいうえ", std::string_view::npos},
    {"Ctrl-A and Ctrl-E", {"いう", CTRL_A, "あ", CTRL_E, "え"}, "あいうえ", std::string_view::npos},
    {"Delete", {"あいう", HOME, DELETE}, "いう", 0},
    {"Ctrl-D erases the character under the cursor", {"あいう", LEFT, CTRL_D}, "あい", std::string_view::npos},
    {"Ctrl-K erases from the cursor", {"あいうえ", LEFT, LEFT, CTRL_K, "お"}, "あいお", std::string_view::npos},
    {"Ctrl-L draws the line again", {"あいう", LEFT, CTRL_L}, "あいう", 6},
    {"an input method's commit of a whole line", {"一二三四五六七八九十一二三四五六七八九十"},
     "一二三四五六七八九十一二三四五六七八九十", std::string_view::npos},
    {"Home, End and Backspace across the wrap", {"一二三四五六七八九十一二三四五六七八九十", HOME, "〇", END, BS, BS, BS},
     "〇一二三四五六七八九十一二三四五六七", std::string_view::npos},
    {"a wide character that finds one column left", {"a一二三四五六七八九十一二三四五", BS, BS, "六x"},
     "a一二三四五六七八九十一二三六x", std::string_view::npos},
    {"a row filled exactly, then a wide character before it",
     {"一二三四五六七八九十一二三", HOME, "a", HOME, DELETE, "漢"}, "漢一二三四五六七八九十一二三", 3},
    {"ambiguous characters everywhere", {"※※※※※あい○○○○○○○○○○○○○○○○○○○○………", BS, BS, HOME, "Z"},
     "Z※※※※※あい○○○○○○○○○○○○○○○○○○○○…", 1},
    {"a character the code page cannot hold is the ? he hears", {"あ\xf0\x9f\x98\x80い", "é"}, "あ?い?",
     std::string_view::npos},
    {"the JIS forms that input methods type", {"〜−"}, "～－", std::string_view::npos},
    {"↑ brings back the line typed before", {"あ", UP, BS, "x"}, "太x", std::string_view::npos},
    {"↑ ↓ back to the line being typed", {"あ", UP, DOWN, "い"}, "あい", std::string_view::npos},
    // Ctrl-W: the last run of one kind of character, and the spaces after it.
    {"Ctrl-W: a run of katakana and the space after it", {"今日は ラーメン ", CTRL_W}, "今日は ", std::string_view::npos},
    {"Ctrl-W: hiragana after kanji", {"今日は", CTRL_W}, "今日", std::string_view::npos},
    {"Ctrl-W: kanji after hiragana", {"おお今日", CTRL_W, "x"}, "おおx", std::string_view::npos},
    {"Ctrl-W: a prolonged sound mark belongs to its kana", {"すごーい", CTRL_W}, "", std::string_view::npos},
    {"Ctrl-W: letters and digits, full width too", {"あabc１２", CTRL_W}, "あ", std::string_view::npos},
    {"Ctrl-W: symbols are a kind of their own", {"はい！？", CTRL_W}, "はい", std::string_view::npos},
    {"Ctrl-W: the ideographic space is a space", {"あい　　うえ　", CTRL_W}, "あい　　", std::string_view::npos},
    {"Ctrl-W: only before the cursor", {"カタカナひらがな", LEFT, LEFT, CTRL_W}, "カタカナがな", 12},
    {"Ctrl-W: a small hiragana begins its block", {"漢字ぁあ", CTRL_W}, "漢字", std::string_view::npos},
    {"Ctrl-W: a small katakana begins its block", {"漢ァア", CTRL_W}, "漢", std::string_view::npos},
    // Ctrl-V takes the next key as it is, where the line can carry it as shown.
    {"Ctrl-V Escape is shown as ^[", {"a", CTRL_V, "\x1b", "[31m"}, "a\x1b[31m", std::string_view::npos},
    {"Ctrl-V Ctrl-H is shown as ^H", {"あ", CTRL_V, "\x08", "う"}, "あ\x08う", std::string_view::npos},
    {"caret notation parted by the margin", {"abcd", CTRL_V, "\x1b", "e", HOME, "x"}, "xabcd\x1b" "e", 1},
    {"Ctrl-V refuses NUL, a line end, and 0x1A inside a line",
     {"ab", CTRL_V, std::string(1, '\0'), CTRL_V, "\n", CTRL_V, "\r", CTRL_V, "\x1a", "c"}, "abc",
     std::string_view::npos},
};

// Shown as the editor shows a line: a control character as ^X.
std::string shown_form(std::string_view heard)
{
    std::string shown;
    for (char c : heard) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            shown += '^';
            shown += static_cast<char>(b ^ 0x40);
        } else {
            shown += c;
        }
    }
    return shown;
}

TEST_F(LineEditor, EveryKeyShowsWhatTheLordHears)
{
    for (const int width : {80, 30, 11}) {
        for (const int ambiguous : {1, 2}) {
            for (const rewrap_kind kind : {rewrap_kind::keeps_rows, rewrap_kind::rewraps_characters}) {
                for (const key_case& c : key_cases) {
                    SCOPED_TRACE(::testing::Message() << c.what << " at " << width << " columns, ambiguous "
                                                      << ambiguous << ", rewrap " << static_cast<int>(kind));
                    auto t = at_the_first_prompt({width, ambiguous, kind});
                    for (const std::string& key : c.keys) ASSERT_EQ(outcome::editing, t->types(key));
                    const std::string shown = shown_form(c.heard);
                    const std::size_t cursor =
                        c.cursor == std::string_view::npos ? std::string::npos : shown_form(std::string(c.heard).substr(0, c.cursor)).size();
                    shows(*t, shown, cursor, c.heard);
                }
            }
        }
    }
}

// The screen after a change of width, however the terminal moves its rows: the
// rows above the prompt as the terminal keeps them, then the prompt and the line
// drawn again at the new width, the cursor where it was in the line.
TEST_F(LineEditor, AChangeOfWidthDrawsThePromptAndTheLineAgainWhereTheyNowBegin)
{
    struct resize_case {
        const char* what;
        int width;
        std::vector<std::string> keys;
        std::vector<int> widths;
        const char* heard;
        std::size_t cursor;
    };
    const std::string kana = "あいうえおかきくけこさしすせそたちつてと";
    const std::vector<resize_case> cases = {
        {"a line wrapped at 40, then 20, 13 and 27", 40, {kana}, {20, 13, 27}, kana.c_str(), std::string::npos},
        {"a line that ends on the margin after the change", 40, {"あいうえおかき"}, {20, 10, 40}, "あいうえおかき",
         std::string::npos},
        {"the cursor in the middle, a pane split and joined again", 80, {kana, LEFT, LEFT, LEFT}, {40, 80, 25},
         kana.c_str(), kana.size() - 9},
        {"ambiguous characters and a name prompt's row", 30, {"※※※※※あい○○○○○○○○○○○○○○○○○○○○………"}, {17, 30},
         "※※※※※あい○○○○○○○○○○○○○○○○○○○○………", std::string::npos},
        {"letters that fill rows exactly", 20, {"abcdefghijklmnopqrstuvwxyz"}, {7, 14, 9}, "abcdefghijklmnopqrstuvwxyz",
         std::string::npos},
    };
    for (const rewrap_kind kind :
         {rewrap_kind::keeps_rows, rewrap_kind::rewraps_characters, rewrap_kind::rewraps_cells}) {
        for (const int ambiguous : {1, 2}) {
            for (const resize_case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.what << ", rewrap " << static_cast<int>(kind) << ", ambiguous "
                                                  << ambiguous);
                auto t = at_the_first_prompt({c.width, ambiguous, kind});
                for (const std::string& key : c.keys) ASSERT_EQ(outcome::editing, t->types(key));
                for (const int width : c.widths) {
                    SCOPED_TRACE(::testing::Message() << "at " << width << " columns");
                    t->resize(width);
                    shows(*t, c.heard, c.cursor, c.heard);
                }
                ASSERT_EQ(outcome::line_entered, t->types(ENTER));
            }
        }
    }
}

// The environment may say nothing true of the terminal (an ssh session, a terminal
// that sets no variable): the column the terminal reports after a change of width
// shows what it did with its rows, and the editor goes by that from then on, also
// where the kinds of terminals would agree on the column.
TEST_F(LineEditor, TheColumnReportedAfterAResizeShowsWhatTheTerminalDid)
{
    constexpr rewrap_kind kinds[] = {rewrap_kind::keeps_rows, rewrap_kind::rewraps_characters,
                                     rewrap_kind::rewraps_cells};
    const std::string kana = "あいうえおかきくけこさしすせそたちつてと";
    const std::string kanji_20 = "一二三四五六七八九十一二三四五六七八九十";
    for (const rewrap_kind kind : kinds) {
        for (const rewrap_kind presumed : kinds) {
            if (presumed == kind) continue;
            SCOPED_TRACE(::testing::Message() << "rewrap " << static_cast<int>(kind) << ", presumed "
                                              << static_cast<int>(presumed));
            auto t = at_the_first_prompt({40, 1, kind});
            t->editor.presume_rewrap(presumed);
            t->types(kana);
            for (const int width : {13, 20, 40, 27}) {  // at 13 the kinds put the cursor in three columns
                SCOPED_TRACE(::testing::Message() << "at " << width << " columns");
                t->resize(width);
                shows(*t, kana, std::string::npos, kana);
            }
            // The cursor on a wide character that found a single column left at the end of a row.
            const std::string line = "a" + kanji_20;
            auto u = at_the_first_prompt({40, 1, kind});
            u->editor.presume_rewrap(presumed);
            u->types(line + LEFT + LEFT + LEFT + LEFT);
            u->resize(13);
            shows(*u, line, line.size() - 12, line);
        }
    }
}

// Keys typed before the terminal says where its cursor went are taken, and drawn
// with the line once it has; Enter before the answer draws it as the terminal
// presumably shows it, and the late answer is taken and ignored.
TEST_F(LineEditor, KeysTypedBeforeTheAnswerToAResizeAreDrawnWithIt)
{
    for (const rewrap_kind kind :
         {rewrap_kind::keeps_rows, rewrap_kind::rewraps_characters, rewrap_kind::rewraps_cells}) {
        SCOPED_TRACE(::testing::Message() << "rewrap " << static_cast<int>(kind));
        auto t = at_the_first_prompt({30, 1, kind});
        t->types("一二三四五六七八九十一二三四五");
        t->resize(12, true);
        EXPECT_TRUE(t->editor.waits_for_an_answer());
        t->types(std::string(BS) + "六七");
        t->answer();
        EXPECT_FALSE(t->editor.waits_for_an_answer());
        shows(*t, "一二三四五六七八九十一二三四六七", std::string::npos, "一二三四五六七八九十一二三四六七");

        t->resize(20, true);
        ASSERT_EQ(outcome::line_entered, t->types(ENTER));
        t->prints("\n山彦＞…\n太郎＞");
        t->begins();
        t->answer();  // the answer about the line before
        EXPECT_EQ(0u, t->editor.questions_pending());
        t->types("あ");
        shows(*t, "あ", std::string::npos, "あ");
    }
}

// The name prompt ends in →, an ambiguous character. Where the terminal draws it
// two columns wide, the editor learns so from its answer, and every column after
// it is where the terminal puts it; until the answer (or without one) the C
// library's width holds.
TEST_F(LineEditor, AmbiguousCharactersTakeTheColumnsTheTerminalSays)
{
    for (const int width : {80, 30}) {
        for (const int ambiguous : {1, 2}) {
            for (const bool answered_later : {false, true}) {
                SCOPED_TRACE(::testing::Message() << width << " columns, ambiguous " << ambiguous
                                                  << (answered_later ? ", the answer after the keys" : ""));
                editor_at_terminal t({width, ambiguous, rewrap_kind::rewraps_characters});
                t.prints(opening);
                t.begins(20, false, answered_later);
                t.types("☆太郎X");
                t.types(BS);
                t.answer();
                EXPECT_EQ(ambiguous, t.editor.ambiguous_columns());
                shows(t, "☆太郎", std::string::npos, "☆太郎");
                ASSERT_EQ(outcome::line_entered, t.types(ENTER));
                t.prints("\n鬼瓦＞ふむ。\n☆太郎＞");
                t.begins();
                t.types("あいえ→");
                t.types(std::string(LEFT) + LEFT + "う");
                shows(t, "あいうえ→", 9, "あいうえ→");
            }
        }
    }
}

// A terminal that never answers: the C library's width, right where the terminal
// draws ambiguous characters one column wide, and nothing waits.
TEST_F(LineEditor, ATerminalThatNeverAnswersIsEditedAsTheLibrarySays)
{
    auto t = at_the_first_prompt({30, 1, rewrap_kind::keeps_rows}, false);
    t->types("○×○×○×○×○×○×○×○×○×○×○×○×○×");
    t->types(std::string(HOME) + "★");
    EXPECT_EQ(0, t->editor.ambiguous_columns());
    shows(*t, "★○×○×○×○×○×○×○×○×○×○×○×○×○×", 3, "★○×○×○×○×○×○×○×○×○×○×○×○×○×");
    t->resize(17);  // drawn at once, as a terminal that keeps its rows
    EXPECT_FALSE(t->editor.waits_for_an_answer());
    shows(*t, "★○×○×○×○×○×○×○×○×○×○×○×○×○×", 3, "★○×○×○×○×○×○×○×○×○×○×○×○×○×");
}

// Where the system does not know the window's width, the terminal is asked; at a
// width of one column, letters still edit as they should.
TEST_F(LineEditor, AnUnknownWidthIsAskedAndANarrowOneHolds)
{
    for (const int width : {40, 7, 1}) {
        SCOPED_TRACE(::testing::Message() << width << " columns, unknown to the system");
        editor_at_terminal t({width, 1, rewrap_kind::keeps_rows});
        t.width_unknown = true;
        t.prints(opening);
        t.begins(20);
        EXPECT_EQ(width, t.editor.width());
        ASSERT_EQ(outcome::line_entered, t.types("taro\r"));
        t.prints("\n鬼瓦＞ふむ。\ntaro>");
        t.begins();
        t.types(std::string("abcdefghij") + LEFT + LEFT + "x" + BS + BS + HOME + "y" + END + "z");
        shows(t, "yabcdefgijz", std::string::npos, "yabcdefgijz");
    }
}

// A line whose buffer the port is not told (a capacity of 0) takes all that the
// editor holds, and no more.
TEST_F(LineEditor, ALineOfNoKnownCapacityTakesAllTheEditorHolds)
{
    editor_at_terminal t({80, 1, rewrap_kind::keeps_rows});
    t.prints(opening);
    t.begins(0);
    t.types(std::string(line_editor::line_room + 10, 'a'));
    EXPECT_EQ(line_editor::line_room, t.heard().size());
    EXPECT_EQ(10, t.terminal.bells());
}

// A paste from Windows ends its lines with CR LF: one line end each, no empty line
// between. A CR alone (Enter) and an LF alone (Ctrl-J) each end a line.
TEST_F(LineEditor, CarriageReturnAndLineFeedEndOneLine)
{
    auto t = at_the_first_prompt({80, 1, rewrap_kind::keeps_rows});
    ASSERT_EQ(outcome::line_entered, t->types("一行目\r\n二行目\r\n"));
    EXPECT_EQ(sjis("一行目"), t->heard());
    t->prints("\n鬼瓦＞ふむ。\n太郎＞");
    ASSERT_EQ(outcome::line_entered, t->begins());
    EXPECT_EQ(sjis("二行目"), t->heard());
    t->prints("\n鬼瓦＞ふむ。\n太郎＞");
    EXPECT_EQ(outcome::editing, t->begins());  // the LF after it ended nothing
    ASSERT_EQ(outcome::line_entered, t->types("\n"));
    EXPECT_EQ("", t->heard());
}

// Ctrl-V Ctrl-Z: only as the whole line, where the console reads it as the end
// of input for that line; nothing joins it.
TEST_F(LineEditor, AQuotedCtrlZIsTheWholeLineOrNothing)
{
    auto t = at_the_first_prompt({80, 1, rewrap_kind::keeps_rows});
    t->types(std::string(CTRL_V) + "\x1a" + "a" + HOME + "b");
    EXPECT_EQ(2, t->terminal.bells());
    shows(*t, "^Z", 0, "\x1a");
    ASSERT_EQ(outcome::line_entered, t->types(ENTER));
    EXPECT_EQ("\x1a", t->heard());
}

// An escape sequence split between reads (a slow link) is taken whole once the rest
// comes, however late: Escape alone does nothing.
TEST_F(LineEditor, AnEscapeSequenceSplitBetweenReadsIsTakenWhole)
{
    auto t = at_the_first_prompt({80, 1, rewrap_kind::keeps_rows});
    t->types("あいう\x1b");
    t->types("[");
    t->types("D");
    t->types("x");
    shows(*t, "あいxう", 7, "あいxう");
}

TEST(ScreenText, AFailedWriteStopsEveryWriteAfterIt)
{
    struct sink {
        int writes = 0;
        static bool fail(void* context, const char*, std::size_t)
        {
            ++static_cast<sink*>(context)->writes;
            return false;
        }
    } terminal;
    screen_text screen{sink::fail, &terminal};
    screen.add("abc");
    screen.flush();
    EXPECT_TRUE(screen.failed());
    screen.add("def");
    screen.flush();
    EXPECT_EQ(1, terminal.writes);
}

} // namespace
