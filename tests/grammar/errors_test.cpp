// Every finding of the grammar language, each with an input that causes it,
// and the place it is reported at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "grammar.h"
#include "grammar_support.h"
#include "sources.h"

namespace {

using gtest_grammar::load;
using gtest_grammar::Loaded;

// Stands in for a command's action and is bound to both `f` and `g` below. The cases only need the
// names to resolve: the tests load grammars and look at the findings, without running a command.
void nothing(parser_config_t *, parser_results_t *, void *) {}

// Reports no match for whatever word it is given. It still writes `*match`, since the result is
// handed back through that pointer and the returned 0 alone does not say that nothing matched.
int no_parse(const char *, const parser_node_t *, parser_config_t *,
             parser_results_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return 0;
}
// The counterpart of `no_parse` for completion: it sets `*match` to no match and returns a null
// pointer, so there is no string for a caller to own or free.
const char *no_expand(const char *, const parser_node_t *, parser_config_t *,
                      int *match) {
    *match = PARSER_MATCH_NONE;
    return nullptr;
}
void no_help(const parser_node_t *, parser_config_t *) {}
void no_debug(const parser_node_t *) {}
// The members are given by position: parse, expand, help, debug. `kSymbols` keeps the address of
// this object, which is why it lives at namespace scope and not inside a test.
const parser_dynamic_ops_t kDynamic = {no_parse, no_expand, no_help, no_debug};

// The names a grammar text may refer to. The cases about unknown names rely on what is absent
// here: `h`, `nodops`, `gen` and `p` must stay out of this table, or those cases would stop
// failing. `f` and `g` must stay the first two entries, because the include test passes a count of
// 2 and so offers just these.
const cliparse_symbol_t kSymbols[] = {
    CLIPARSE_ACTION("f", nothing),
    CLIPARSE_ACTION("g", nothing),
    CLIPARSE_DYNAMIC("dops", &kDynamic),
};
// Derived from the array, so an entry added above is offered to every test that passes this count.
const size_t kSymbolCount = sizeof kSymbols / sizeof kSymbols[0];

// The brackets are a macro so that the literal joins with its neighbours in the `nested_too_deep`
// text. After the four characters "  a " the first bracket is in column 5, so the 33rd is in
// column 5 + 32 = 37, the place that case expects. Both macros must keep the same length, or the
// text would also be unbalanced.
#define OPEN33 "((((((((((((((((((((((((((((((((("  // NOLINT
#define CLOSE33 ")))))))))))))))))))))))))))))))))"

// One row of a table. `name` becomes the end of the test's name, so it may hold just letters,
// digits and underscores and must be unique within its table. How much of `finding` is compared
// depends on the test: errors and warnings take it as the start of the finding, bare marks as the
// whole of it.
struct Case {
    const char *name;
    const char *text;
    const char *finding;  // "line:column: severity: start of the message"
};

// Each text is loaded by itself, and its first finding must start with the third string. Lines and
// columns count from 1 in the grammar text, not in the C literal: in "  a \"help" the quote is the
// fifth character, hence 2:5. Limits are probed one step outside: 9223372036854775808 is one more
// than a signed 64-bit number holds. In `too_many_paths` each optional word doubles the paths, so
// twelve give 4096, which is still allowed, and the thirteenth gives 8192; the finding is placed
// at the arrow after it, column 57.
const Case kErrors[] = {
    {"missing_quote", "mode m {\n  a \"help\n}\n",
     "2:5: error: missing closing quote"},
    {"unknown_escape", "mode m {\n  a \"x\\q\" -> f\n}\n",
     "2:5: error: unknown escape '\\q'"},
    {"missing_angle", "mode m {\n  a <1-5 -> f\n}\n",
     "2:5: error: missing '>' after '<1-5'"},
    {"bad_character", "mode m {\n  a ; -> f\n}\n",
     "2:5: error: unexpected character ';'"},
    {"empty_range", "mode m {\n  a <5-1> -> f\n}\n",
     "2:5: error: the range <5-1> is empty"},
    {"bad_bound", "mode m {\n  a <1-x> -> f\n}\n",
     "2:5: error: bad bound in <1-x>"},
    // "0x" alone has no hex digit.
    {"hex_without_digits", "mode m {\n  a <0x-5> -> f\n}\n",
     "2:5: error: bad bound in <0x-5>"},
    {"no_dash", "mode m {\n  a <17> -> f\n}\n",
     "2:5: error: a range is written <LOW-HIGH>"},
    {"signed_overflow", "mode m {\n  a SIGNED<0-9223372036854775808> -> f\n}\n",
     "2:11: error: bad bound"},
    // A typed 010 is octal to the number nodes: a bound written so is
    // refused, not read as ten.
    {"leading_zero_high", "mode m {\n  a <00-010> -> f\n}\n",
     "2:5: error: the bound '00' in <00-010> has a leading zero"},
    {"leading_zero_low", "mode m {\n  a <07-9> -> f\n}\n",
     "2:5: error: the bound '07' in <07-9> has a leading zero"},
    {"leading_zero_attached", "mode m {\n  a UNSIGNED<0-08> -> f\n}\n",
     "2:13: error: the bound '08' in <0-08> has a leading zero"},
    {"leading_zero_signed", "mode m {\n  a <-010-5> -> f\n}\n",
     "2:5: error: the bound '-010' in <-010-5> has a leading zero"},
    {"leading_zero_address", "mode m {\n  a ADDRESS<0-0777> -> f\n}\n",
     "2:12: error: the bound '0777' in <0-0777> has a leading zero"},
    {"leading_zero_control_byte", "mode m {\n  a <0\x1b-5> -> f\n}\n",
     "2:5: error: the bound '0\\x1b' in <0\\x1b-5> has a leading zero"},
    {"unknown_type", "mode m {\n  a FOO -> f\n}\n",
     "2:5: error: unknown value type 'FOO'"},
    {"bool_texts", "mode m {\n  a BOOL<on|on> -> f\n}\n",
     "2:9: error: the texts of BOOL are written BOOL<true|false>"},
    {"unknown_name", "mode m {\n  a $nope -> f\n}\n",
     "2:5: error: unknown name '$nope'"},
    {"unknown_attribute", "mode m {\n  a %bogus -> f\n}\n",
     "2:5: error: unknown attribute '%bogus'"},
    {"value_needs_number", "mode m {\n  a %value=x -> f\n}\n",
     "2:5: error: '%value' needs a number"},
    {"flag_takes_no_value", "mode m {\n  a %hidden=1 -> f\n}\n",
     "2:5: error: '%hidden' takes no value"},
    {"keyword_attribute_elsewhere", "mode m {\n  a WORD %hidden -> f\n}\n",
     "2:5: error: %hidden, %case, %save and %value belong to keywords"},
    {"once_on_keyword", "mode m {\n  a %once -> f\n}\n",
     "2:3: error: %once belongs to a reference to a subtree"},
    {"id_on_keyword", "mode m {\n  a %id=3 -> f\n}\n",
     "2:3: error: %id belongs to a reference to a generator"},
    {"id_zero_on_keyword", "mode m {\n  a %id=0 -> f\n}\n",
     "2:3: error: %id belongs to a reference to a generator"},
    {"subtree_id_value", "subtree s %id=x {\n  a\n}\n",
     "1:11: error: '%id' needs a number from 0 to 2147483647"},
    {"level_attribute", "mode m {\n  a %level=high -> f\n}\n",
     "2:5: error: '%level' needs a number from 0 to 2147483647"},
    {"level_attribute_negative", "mode m {\n  a %level=-1 -> f\n}\n",
     "2:5: error: '%level' needs a number from 0 to 2147483647"},
    {"id_attribute_too_large", "subtree s %id=2147483648 {\n  a\n}\n",
     "1:11: error: '%id' needs a number from 0 to 2147483647"},
    {"lone_dollar", "mode m {\n  a $ -> f\n}\n",
     "2:5: error: a name must follow '$'"},
    {"empty_keyword", "mode m {\n  a '' -> f\n}\n",
     "2:5: error: an empty keyword"},
    {"word_expected", "mode m {\n  \"help\" a -> f\n}\n",
     "2:3: error: expected a word, not string \"help\""},
    {"bad_level", "mode m {\n  a @x -> f\n}\n",
     "2:5: error: a privilege level is a number"},
    {"two_fields", "mode m {\n  a WORD:x:y -> f\n}\n",
     "2:12: error: a second field name"},
    {"field_not_c_name", "mode m {\n  a WORD:1x -> f\n}\n",
     "2:10: error: expected a field name"},
    {"two_helps", "mode m {\n  a \"x\" \"y\" -> f\n}\n",
     "2:9: error: a second help text"},
    {"conflicting_help", "mode m {\n  a \"x\" -> f\n  a \"y\" b -> g\n}\n",
     "3:3: error: conflicting help for 'a': \"y\" here, \"x\" at test.cli:2:3"},
    {"conflicting_level", "mode m {\n  a @1 -> f\n  a @2 b -> g\n}\n",
     "3:3: error: conflicting privilege for 'a': @2 here, @1 at test.cli:2:3"},
    // @0 is a level written as any other.
    {"conflicting_level_zero", "mode m {\n  a @0 -> f\n  a @2 b -> g\n}\n",
     "3:3: error: conflicting privilege for 'a': @2 here, @0 at test.cli:2:3"},
    {"conflicting_attributes",
     "mode m {\n  a %hidden -> f\n  a %case b -> g\n}\n",
     "3:3: error: conflicting attributes for 'a' (first written at "
     "test.cli:2:3)"},
    {"duplicate_command", "mode m {\n  a b -> f\n  a (b) -> g\n}\n",
     "3:3: error: this command is already defined at test.cli:2:3"},
    {"subtree_path_ends_early",
     "subtree s {\n  a [b]\n}\nmode m {\n  x $s -> f\n}\n",
     "2:8: error: inside a subtree a path cannot end where another goes on"},
    {"option_loops_inside_subtree",
     "subtree s {\n  a {b | c}\n}\nmode m {\n  x $s -> f\n}\n",
     "2:12: error: inside a subtree a path cannot end where another goes on"},
    {"field_types_differ", "mode m {\n  a <1-5>:x -> f\n  b WORD:x -> f\n}\n",
     "3:5: error: field 'x' of 'f' has another type at test.cli:2:5"},
    {"mode_twice", "mode m {\n  a -> f\n}\nmode m {\n  b -> f\n}\n",
     "4:1: error: mode 'm' is defined twice"},
    {"name_twice", "dynamic d = x\ndynamic d = y\nmode m {\n  a $d -> f\n}\n",
     "2:1: error: 'd' is defined twice"},
    {"subtree_id_twice",
     "subtree s %id=4 {\n  a\n}\nsubtree t %id=4 {\n  b\n}\nmode m {\n  x $s "
     "$t -> f\n}\n",
     "4:1: error: subtree id 4 is used twice"},
    {"subtree_id_reserved",
     "subtree s %id=1683574337 {\n  a\n}\nmode m {\n  x $s -> f\n}\n",
     "1:1: error: subtree id 1683574337 is the id of generated subtrees"},
    {"empty_subtree", "subtree s {\n}\nmode m {\n  x $s -> f\n}\n",
     "1:1: error: subtree 's' matches no word"},
    {"no_mode", "subtree s {\n  a\n}\n", "1:1: error: the grammar has no mode"},
    {"empty_file", "", "1:1: error: the grammar has no mode"},
    {"missing_brace", "mode m {\n  a -> f\n",
     "1:1: error: 'm' has no closing '}'"},
    {"unknown_statement", "commands {\n}\n",
     "1:1: error: expected 'mode', 'subtree'"},
    {"mode_name", "mode {\n}\n", "1:6: error: expected a mode name"},
    {"mode_not_c_name", "mode if-mode {\n  a -> f\n}\n",
     "1:6: error: expected a mode name (letters, digits and '_')"},
    {"field_is_c_keyword", "mode m {\n  a WORD:int -> f\n}\n",
     "2:10: error: expected a field name (a C name) after ':', not the "
     "keyword 'int'"},
    {"action_is_c_keyword", "mode m {\n  a -> int\n}\n",
     "2:8: error: expected the name of a C function after '->', not the "
     "keyword 'int'"},
    {"binding_is_c_keyword", "dynamic d = static\n",
     "1:13: error: expected a C name, not the keyword 'static'"},
    // Keywords of C++ only, and names reserved to the compiler, which may
    // be predefined macros: the output would not compile.
    {"field_is_cxx_keyword", "mode m {\n  a WORD:try -> f\n}\n",
     "2:10: error: expected a field name"},
    {"action_is_cxx_keyword", "mode m {\n  a -> namespace\n}\n",
     "2:8: error: expected the name of a C function"},
    {"action_is_alternative_token", "mode m {\n  a -> xor\n}\n",
     "2:8: error: expected the name of a C function"},
    {"action_is_predefined_macro", "mode m {\n  a -> __LINE__\n}\n",
     "2:8: error: expected the name of a C function"},
    {"binding_is_reserved", "dynamic d = _Ops\n",
     "1:13: error: expected a C name"},
    {"binding_not_c_name", "dynamic d = host-ops\n",
     "1:13: error: expected a C name"},
    {"prompt_text", "mode m prompt x {\n}\n",
     "1:15: error: expected the prompt text in quotes"},
    {"command_without_words", "mode m {\n  -> f\n}\n",
     "2:3: error: a command needs at least"},
    {"action_name", "mode m {\n  a -> 1x\n}\n",
     "2:8: error: expected the name of a C function"},
    {"action_argument", "mode m {\n  a -> f(x)\n}\n",
     "2:10: error: an action's argument is"},
    {"trailing_word", "mode m {\n  a -> f g\n}\n",
     "2:10: error: unexpected 'g' at the end"},
    {"empty_alternative", "mode m {\n  a (b | ) -> f\n}\n",
     "2:10: error: an empty alternative"},
    {"unclosed_group", "mode m {\n  a (b c -> f\n}\n",
     "2:10: error: expected '|' or ')'"},
    {"nodetype_incomplete",
     "nodetype t { parse = p }\nmode m {\n  a $t -> f\n}\n",
     "1:1: error: node type 't' needs 'like TYPE' or all five operations"},
    {"nodetype_like_keyword",
     "nodetype t like show\nmode m {\n  a $t -> f\n}\n",
     "1:17: error: a node type is like one of the value types"},
    {"nodetype_operation",
     "nodetype t like WORD { check = p }\nmode m {\n  a $t -> f\n}\n",
     "1:24: error: unknown operation 'check'"},
    {"include_missing", "include \"no-such-file.cli\"\n",
     "1:1: error: cannot read 'no-such-file.cli'"},
    {"include_quotes", "include x\n",
     "1:9: error: expected a file name in quotes"},
    // A line break in a file name would forge lines of findings, of the
    // generated C's comments and of make rules.
    {"include_newline", "include \"a\\n\tx.cli\"\n",
     "1:9: error: a file name may not hold a control character"},
    {"include_control", "include \"a\x01.cli\"\n",
     "1:9: error: a file name may not hold a control character"},
    {"unknown_action", "mode m {\n  a -> h\n}\n",
     "2:8: error: no action named 'h'"},
    {"unknown_dynamic", "dynamic d = nodops\nmode m {\n  a $d -> f\n}\n",
     "1:1: error: no dynamic node callbacks named 'nodops'"},
    {"unknown_generator", "generator d = gen\nmode m {\n  a $d -> f\n}\n",
     "1:1: error: no generator named 'gen'"},
    {"unknown_operation",
     "nodetype t like WORD { parse = p }\nmode m {\n  a $t -> f\n}\n",
     "1:1: error: no operation named 'p'"},
    // The last of the five operations is bound as the others are.
    {"unknown_cleanup_operation",
     "nodetype t like WORD { cleanup = p }\nmode m {\n  a $t -> f\n}\n",
     "1:1: error: no operation named 'p'"},
    // A repetition or an option set loops back to a list of its own, which
    // another path may not share (it would repeat too).
    {"word_after_repetition_is_repeated", "mode m {\n  a... a x:t -> f\n}\n",
     "2:3: error: the word after a repetition cannot be the repeated word"},
    {"repetition_shares_a_path", "mode m {\n  a b -> f\n  a... c -> g\n}\n",
     "3:3: error: a repetition or an option set cannot share its words"},
    {"path_enters_a_repetition", "mode m {\n  a... c -> g\n  a b -> f\n}\n",
     "3:3: error: a repetition or an option set cannot share its words"},
    {"option_sets_share_a_member",
     "subtree t {\n  x\n}\nsubtree u {\n  y\n}\nmode m {\n"
     "  a {$t | $u} -> f\n  a {$u} b -> g\n}\n",
     "9:6: error: a repetition or an option set cannot share its words"},
    // The tree checker's errors.
    {"checker_empty_mode", "mode m {\n}\nmode n {\n  a -> f\n}\n",
     "1:1: error: The grammar has no root list. [mode m]"},
    {"checker_same_keyword", "mode m {\n  a -> f\n  'A' b -> g\n}\n",
     "3:3: error: A: Another keyword at this level accepts the same words"},
    {"checker_left_recursion",
     "subtree s {\n  $s x\n}\nmode m {\n  a $s -> f\n}\n",
     "2:3: error: a: This subtree can be entered again before a word is "
     "matched, and no loop"},
    // 33 brackets, one more than the reader takes.
    {"nested_too_deep", "mode m {\n  a " OPEN33 "b" CLOSE33 " -> f\n}\n",
     "2:37: error: brackets nested more than 32 deep"},
    {"too_many_paths",
     "mode m {\n  a [b] [c] [d] [e] [f] [g] [h] [i] [j] [k] [l] [m] [n] -> "
     "f\n}\n",
     "2:57: error: this command has more than 4096 paths"},
};

// These texts must load in spite of the finding, and must cause no second one. That makes each row
// stricter than an error row: in `subtree_field_without_action` two commands go through `s`, yet
// the field is to be reported once. A new row therefore has to use everything it defines and give
// an action to any command with a field, unless that is the very thing it tests.
const Case kWarnings[] = {
    {"unused_subtree", "subtree s {\n  a\n}\nmode m {\n  b -> f\n}\n",
     "1:1: warning: subtree 's' is never used"},
    {"unused_binding", "dynamic d = x\nmode m {\n  b -> f\n}\n",
     "1:1: warning: 'd' is never used"},
    {"field_without_action", "mode m {\n  b WORD:x\n}\n",
     "2:5: warning: field 'x' is not used: its command has no action"},
    {"subtree_field_without_action",
     "subtree s {\n  a WORD:x\n}\nmode m {\n  b $s\n  c $s\n}\n",
     "2:5: warning: field 'x' of subtree 's' is not used: the command that "
     "goes through it has no action"},
    // The tree checker's findings, at the place of the node they name.
    {"checker_number_shadowed",
     "mode m {\n  a <1-10> -> f\n  a <2-5> b -> g\n}\n",
     "3:5: warning: a <number>: An earlier number at this level accepts every "
     "value"},
    {"checker_dynamic_heads_list",
     "dynamic d = dops\nmode m {\n  a $d -> f\n  a b -> g\n}\n",
     "4:5: warning: a b: A dynamic node heads this list"},
    {"checker_two_words",
     "nodetype w like WORD\nmode m {\n  a WORD -> f\n  a $w b -> g\n}\n",
     "4:5: warning: a <word>: Another <word> at this level takes every word"},
    {"checker_end_above_its_words", "mode m {\n  @15 a @0 -> f\n}\n",
     "2:15: warning: a <carriage return>: This end of line needs a higher "
     "level"},
    {"checker_loop_checked_recursion",
     "subtree s {\n  $s %once x\n}\nmode m {\n  a $s -> f\n}\n",
     "2:3: warning: a: This subtree can be entered again before a word is "
     "matched; its loop"},
};

// An empty fixture whose one purpose is to carry the `Case`; each test builds its own `Loaded`, so
// no state passes from one row to the next.
class GrammarErrors : public ::testing::TestWithParam<Case> {};

// Looks at the first finding alone, as one mistake may bring others after it. A row thus fixes
// which error comes first, not how many there are.
TEST_P(GrammarErrors, ReportedAtTheirPlace) {
    Loaded l;
    load(&l, GetParam().text, kSymbols, kSymbolCount);
    // An error of any kind must leave no grammar behind, not a partial one.
    EXPECT_EQ(l.grammar, nullptr);
    // An ASSERT rather than an EXPECT: it leaves the test here, before `findings[0]` would be read
    // from an empty vector.
    ASSERT_FALSE(l.findings.empty());
    // Compares as many characters as the expected text has, so a row may give just the start of a
    // long message. A finding shorter than that is not equal and fails as well.
    EXPECT_EQ(l.findings[0].compare(0, strlen(GetParam().finding),
                                    GetParam().finding),
              0)
        << l.all();
}

// The table is copied by `ValuesIn` and yields one test per row, so a new row needs no other
// change.
INSTANTIATE_TEST_SUITE_P(All, GrammarErrors, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             // Replaces the default numbering with the row's name, as in
                             // `All/GrammarErrors.ReportedAtTheirPlace/missing_quote`. Rows can
                             // then be added in the middle without renaming the tests after them.
                             return i.param.name;
                         });

class GrammarWarnings : public ::testing::TestWithParam<Case> {};

// The opposite of the error test in both checks: the grammar must exist, and the number of
// findings is fixed, not just the first of them.
TEST_P(GrammarWarnings, LoadAndReport) {
    Loaded l;
    load(&l, GetParam().text, kSymbols, kSymbolCount);
    // Prints all findings on failure, because a text that does not load has an error among them
    // that explains why.
    EXPECT_NE(l.grammar, nullptr) << l.all();
    // Exactly one: a second warning would mean that the text has another flaw than the one its row
    // is named for, or that one flaw was reported twice.
    ASSERT_EQ(l.findings.size(), 1u) << l.all();
    EXPECT_EQ(l.findings[0].compare(0, strlen(GetParam().finding),
                                    GetParam().finding),
              0)
        << l.all();
}

// Runs the warning table with the same naming rule as the error table. The two suites may use the
// same row names, since the suite's name keeps them apart.
INSTANTIATE_TEST_SUITE_P(All, GrammarWarnings, ::testing::ValuesIn(kWarnings),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return i.param.name;
                         });

// A mark without its name or level is one error, which says what must
// follow it.
class GrammarBareMarks : public ::testing::TestWithParam<Case> {};

// Takes the whole finding and its number, where the error table would accept a matching start and
// further findings. A reader that reported the mark and then stumbled over the arrow behind it
// would fail here.
TEST_P(GrammarBareMarks, AreOneError) {
    Loaded l;
    load(&l, GetParam().text, kSymbols, kSymbolCount);
    EXPECT_EQ(l.grammar, nullptr);
    ASSERT_EQ(l.findings.size(), 1u) << l.all();
    // Full equality, so the end of the message, with the range of a level, is fixed too.
    EXPECT_EQ(l.findings[0], GetParam().finding);
}

// The marks stand before an arrow, after a help text and at the end of a line, as what follows
// must not change the finding. The place is that of the mark itself: in `  show "Show" @` the help
// text fills columns 8 to 13, so the `@` is in column 15. The last `level` row also leaves out the
// line break after the closing brace.
const Case kBareMarks[] = {
    {"level", "mode m {\n  show @ -> f\n}\n",
     "2:8: error: a privilege level is a number from 0 to 2147483647"},
    {"level_after_help", "mode m {\n  show \"Show\" @\n}\n",
     "2:15: error: a privilege level is a number from 0 to 2147483647"},
    {"level_at_the_end_of_a_line", "mode m {\n  show @\n}",
     "2:8: error: a privilege level is a number from 0 to 2147483647"},
    {"attribute", "mode m {\n  show % -> f\n}\n",
     "2:8: error: a name must follow '%'"},
    {"reference", "mode m {\n  show $ -> f\n}\n",
     "2:8: error: a name must follow '$'"},
};

INSTANTIATE_TEST_SUITE_P(All, GrammarBareMarks, ::testing::ValuesIn(kBareMarks),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             // Follows the naming rule of the other two tables, so these names
                             // must be unique here as well.
                             return i.param.name;
                         });

// A block whose header is wrong is skipped whole: its commands are not
// read as statements, and the blocks after it are read again.
TEST(GrammarRecovery, ABadBlockHeaderIsOneFinding) {
    Loaded l;
    load(
        &l,
        "mode if-mode {\n  a -> f\n  b -> g\n}\nmode ok {\n  c <9-1> -> f\n}\n",
        kSymbols, kSymbolCount);
    // One finding for the header and one for the range. Had `a -> f` and `b -> g` been read as
    // statements, they would have added findings of their own.
    ASSERT_EQ(l.findings.size(), 2u) << l.all();
    // Just the place is compared; the wording for an empty range is covered by the error table.
    EXPECT_EQ(l.findings[1].compare(0, 4, "6:5:"), 0) << l.all();
}

// A NUL byte is one finding and the text ends there: what follows it is
// not read (the block is left open), nor the NUL again.
TEST(GrammarRecovery, TheTextEndsAtANulByte) {
    Loaded l;
    // The length is given because the literal holds a NUL: built from the pointer alone, the
    // string would end there and the test would see no NUL at all. The 38 characters are 9 for the
    // first line, 16 for the second with its NUL, 11 for the third and 2 for the brace and its
    // line break. Change the number together with the text.
    load(&l, std::string("mode m {\n  a <1-5\0> -> f\n  b ; -> g\n}\n", 38),
         kSymbols, kSymbolCount);
    ASSERT_EQ(l.findings.size(), 2u) << l.all();
    // "  a <1-5" is eight characters long, so the NUL is in column 9. The range left open by it is
    // not reported separately.
    EXPECT_EQ(l.findings[0],
              "2:9: error: a NUL byte, which no grammar file holds");
    // The brace comes after the NUL and so is not seen; the finding points at the start of the
    // block, not at the place where the text ended.
    EXPECT_EQ(l.findings[1], "1:1: error: 'm' has no closing '}'");
}

// A grammar is built within a bound: past 100,000 nodes it is one error at
// the first path that found no room, and nothing more is built.
TEST(GrammarBounds, NodesPastTheBudgetAreOneError) {
    // Builds 10,001 commands of ten words each. A command costs eleven nodes, one for each word
    // and one for its end, so the whole text would need 110,011.
    std::string text = "mode m {\n";
    for (int line = 0; line < 10001; line++) {
        text += " ";
        // Line and word number together make every word unique, such as `w12x3`. Commands that
        // began with the same words would share nodes, and the count would no longer follow from
        // the number of lines.
        for (int word = 0; word < 10; word++)
            text += " w" + std::to_string(line) + "x" + std::to_string(word);
        text += "\n";
    }
    text += "}\n";
    Loaded l;
    load(&l, text.c_str(), kSymbols, kSymbolCount);
    EXPECT_EQ(l.grammar, nullptr);
    // About 900 commands follow the one that finds no room; a single finding shows that they are
    // not each reported again.
    ASSERT_EQ(l.findings.size(), 1u) << l.findings[0];
    EXPECT_EQ(l.findings[0],
              "9092:82: error: the grammar has more than 100000 nodes");
}

// Within smaller bounds (the grammar fuzz target's), each is met at its
// own count, with the same error.
TEST(GrammarBounds, SmallerBoundsAreMetAtTheirOwnCounts) {
    // Pairs the limits with a text that passes one of them. In `limits` the first number bounds
    // the nodes of the grammar and the second the paths of one command.
    struct Bound {
        cligrammar::Limits limits;
        const char *text;
        const char *finding;
    };
    const Bound kBounds[] = {
        {{5, 4096},
         "mode m {\n  a b c -> f\n  d e -> f\n}\n",
         "3:5: error: the grammar has more than 5 nodes"},
        {{100000, 4},
         "mode m {\n  a [b] [c] [d] -> f\n}\n",
         "2:17: error: this command has more than 4 paths; write its "
         "optional parts as an option set {a | b}"},
    };
    // Calls `build_grammar` directly, since the limits are set on the `Grammar` object. Everything
    // is made anew for each row, so the findings of one cannot be counted in the next.
    for (const Bound &b : kBounds) {
        std::vector<std::string> findings;
        // The callback writes into `findings` by reference, so the vector is declared before
        // `diag` and outlives it. The severity is left unnamed and the word "error" is put in
        // here, which gives the text the same shape as in the tables above.
        cligrammar::Diagnostics diag([&findings](cligrammar::Severity,
                                                 const cligrammar::Loc &at,
                                                 const std::string &message) {
            findings.push_back(std::to_string(at.line) + ":" +
                               std::to_string(at.column) +
                               ": error: " + message);
        });
        cligrammar::Grammar g;
        // Has to come before the build, which counts against these limits while it makes the nodes
        // and paths.
        g.limits = b.limits;
        std::string text = b.text;
        cligrammar::NoSources refuse;
        // A limit that is passed makes the build fail; it does not return a grammar cut off at the
        // limit.
        EXPECT_FALSE(
            cligrammar::build_grammar("test.cli", &text, &refuse, &diag, &g));
        ASSERT_EQ(findings.size(), 1u) << b.text;
        EXPECT_EQ(findings[0], b.finding);
    }
}

// Included files: their findings name the included file; a file that
// includes itself (through another) is refused.
TEST(GrammarInclude, FindingsNameTheIncludedFileAndCyclesAreRefused) {
    // A writable array, not a pointer to a literal: `mkdtemp` replaces the six X in place, and
    // `dir` then holds the real name. The directory is new for each run, so parallel runs do not
    // meet in the same files.
    char dir[] = "/tmp/cliparse-grammar-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string a = std::string(dir) + "/a.cli",
                b = std::string(dir) + "/b.cli";
    // Mode "w" empties a file that exists, which lets `b.cli` be written a second time below. The
    // file is closed before the load so that the buffered text is really in it.
    auto write = [](const std::string &path, const char *text) {
        FILE *f = fopen(path.c_str(), "w");
        fputs(text, f);
        fclose(f);
    };
    write(b, "mode m {\n  x <9-1> -> f\n}\n");
    std::vector<std::string> files;
    // Captures nothing, so that it can be passed as a plain function pointer; the vector comes in
    // through `arg` instead. The cast holds only as long as the load is given the address of a
    // vector of strings.
    auto report = [](int, const char *file, int line, int, const char *message,
                     void *arg) {
        static_cast<std::vector<std::string> *>(arg)->push_back(
            std::string(file) + ":" + std::to_string(line) + ": " + message);
    };
    // An array, so that `sizeof` gives its size; the 1 subtracted below leaves out the terminating
    // NUL, which would otherwise be a finding of its own.
    const char text[] = "include \"b.cli\"\n";
    // At this point `a.cli` is not on disk: its text is passed in, and its path serves to find
    // `b.cli` in the same directory. The count 2 offers `f` and `g` alone.
    EXPECT_EQ(cliparse_grammar_load(a.c_str(), text, sizeof text - 1, kSymbols,
                                    2, report, &files),
              nullptr);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].find(b + ":2: the range <9-1> is empty"), 0u)
        << files[0];

    // Closes the circle: `a.cli` includes `b.cli`, which includes `a.cli` again. Neither file
    // names itself, so a check of a file against its own name would not notice it.
    write(b, "include \"a.cli\"\n");
    write(a, "include \"b.cli\"\n");
    // The vector still holds the finding of the first load, which would spoil the count after the
    // second.
    files.clear();
    // With a null text the loader takes the grammar from the file at the path, which is why
    // `a.cli` had to be written this time.
    EXPECT_EQ(cliparse_grammar_load(a.c_str(), nullptr, 0, kSymbols, 2, report,
                                    &files),
              nullptr);
    ASSERT_EQ(files.size(), 1u);
    // Searches anywhere in the finding, so the test does not fix which of the two files the place
    // belongs to.
    EXPECT_NE(files[0].find("'a.cli' includes itself"), std::string::npos)
        << files[0];
    // The files go first, because `rmdir` removes a directory only when it is empty.
    unlink(a.c_str());
    unlink(b.c_str());
    rmdir(dir);
}

}  // namespace
