// EDITOR_OPT_ROUTER_HELP: the editor's listings laid out as a router's --
// number ranges, "<cr>" last, names without case and by number, a column
// as wide as the longest syntax -- and, without it, the same listings in
// their own form (the help tests hold that form byte for byte).
#include <gtest/gtest.h>

#include <string>

#include "editor_support.h"
#include "grammar_parts.h"

namespace {

using grammar_parts::kEndOfLine;
using grammar_parts::kKeyword;
using grammar_parts::kSigned;
using grammar_parts::kUnsigned;

// clang-format off
// vlan <1-4094> | offset <-12-14> | Clear | Gi1/0/10 | gi1/0/2 | Gi1/0/1 |
// show | <end of line>, each keyword ending the line.
const parser_end_of_line_node_t eol = {
    {kEndOfLine, nullptr, nullptr, "", 0}, nullptr, nullptr};
const parser_unsigned_number_node_t vlan_id = {
    {kUnsigned, &eol.node, nullptr, "VLAN id", 0}, 4094, 1};
const parser_signed_number_node_t offset = {
    {kSigned, &eol.node, nullptr, "Offset", 0}, 14, -12};
const parser_keyword_node_t show_kw = {
    {kKeyword, &eol.node, &eol.node, "Show", 0}, "show", 0, 0, {0}, 0};
const parser_keyword_node_t gi1_kw = {
    {kKeyword, &eol.node, &show_kw.node, "Port 1", 0}, "Gi1/0/1", 0, 0, {0}, 0};
const parser_keyword_node_t gi2_kw = {
    {kKeyword, &eol.node, &gi1_kw.node, "Port 2", 0}, "gi1/0/2", 0, 0, {0}, 0};
const parser_keyword_node_t gi10_kw = {
    {kKeyword, &eol.node, &gi2_kw.node, "Port 10", 0}, "Gi1/0/10", 0, 0, {0},
    0};
const parser_keyword_node_t clear_kw = {
    {kKeyword, &eol.node, &gi10_kw.node, "Clear", 0}, "Clear", 0, 0, {0}, 0};
const parser_keyword_node_t offset_kw = {
    {kKeyword, &offset.node, &clear_kw.node, "An offset", 0}, "offset", 0, 0,
    {0}, 0};
const parser_keyword_node_t vlan_kw = {
    {kKeyword, &vlan_id.node, &offset_kw.node, "A VLAN", 0}, "vlan", 0, 0,
    {0}, 0};
const parser_tree_t kTree = {&vlan_kw.node, grammar_parts::kOps};
// clang-format on

struct ListingCase {
    const char *name;
    const char *keys;  // typed, then the listing key
    unsigned options;
    const char *listing;  // what the key printed before the row came back
};

void PrintTo(const ListingCase &c, std::ostream *os) { *os << c.name; }

class RouterHelp : public testing::TestWithParam<ListingCase> {};

TEST_P(RouterHelp, ListsTheLevel) {
    const ListingCase &c = GetParam();
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context context;
    context.ctx.tree = &kTree;
    context.ctx.editor = &b.ed;
    ASSERT_EQ(editor_set_options(&b.ed, c.options), 0);
    b.io.feed(std::string(c.keys) + "\x15\r");  // the key, then kill the line
    editor_readline(&context.ctx, &b.ed);
    std::string written = b.flush();
    std::string typed = std::string("> ") + c.keys;
    typed.pop_back();  // the key itself is not echoed
    ASSERT_EQ(written.compare(0, typed.size(), typed), 0) << written;
    std::string listing = written.substr(typed.size());
    EXPECT_EQ(listing.substr(0, std::string(c.listing).size()), c.listing)
        << listing;
    // The option is the editor's only: nothing is left on for the thread.
    EXPECT_FALSE(base_router_help);
}

constexpr unsigned kRouter = EDITOR_OPT_ROUTER_HELP;

INSTANTIATE_TEST_SUITE_P(
    Listings, RouterHelp,
    testing::Values(
        ListingCase{"a_level_in_its_own_form", "?", 0,
                    "\n"
                    "    <carriage return>     Completes command\n"
                    "    Clear                 Clear\n"
                    "    Gi1/0/1               Port 1\n"
                    "    Gi1/0/10              Port 10\n"
                    "    gi1/0/2               Port 2\n"
                    "    offset                An offset\n"
                    "    show                  Show\n"
                    "    vlan                  A VLAN\n"
                    "\n"},
        ListingCase{"names_without_case_numbers_by_number_cr_last", "?",
                    kRouter,
                    "\n"
                    "    Clear      Clear\n"
                    "    Gi1/0/1    Port 1\n"
                    "    gi1/0/2    Port 2\n"
                    "    Gi1/0/10   Port 10\n"
                    "    offset     An offset\n"
                    "    show       Show\n"
                    "    vlan       A VLAN\n"
                    "    <cr>       Completes command\n"
                    "\n"},
        ListingCase{"an_unsigned_range_in_its_own_form", "vlan ?", 0,
                    "\n"
                    "    <number>              VLAN id\n"
                    "\n"},
        ListingCase{"an_unsigned_range", "vlan ?", kRouter,
                    "\n"
                    "    <1-4094>   VLAN id\n"
                    "\n"},
        ListingCase{"a_signed_range", "offset ?", kRouter,
                    "\n"
                    "    <-12-14>   Offset\n"
                    "\n"},
        ListingCase{"the_column_as_wide_as_the_longest_syntax", "Gi?", kRouter,
                    "\n"
                    "    Gi1/0/1    Port 1\n"
                    "    Gi1/0/10   Port 10\n"
                    "\n"},
        ListingCase{"an_ending_line_lists_cr_alone", "show ?", kRouter,
                    "\n"
                    "    <cr>   Completes command\n"
                    "\n"}),
    [](const testing::TestParamInfo<ListingCase> &info) {
        return std::string(info.param.name);
    });

// An ambiguous line at Enter lists its choices in the option's form too,
// through the front end's report.
TEST(RouterHelpReport, AnAmbiguousLineListsItsChoices) {
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context context;
    context.ctx.tree = &kTree;
    ASSERT_EQ(editor_set_options(&b.ed, kRouter), 0);
    b.io.feed("Gi\r");
    editor_read_and_parse(&context.ctx, &b.ed);
    std::string written = b.flush();
    EXPECT_NE(written.find("'Gi' is ambiguous.  Possible choices:\n\n"
                           "    Gi1/0/1    Port 1\n"
                           "    Gi1/0/10   Port 10\n"),
              std::string::npos)
        << written;
    EXPECT_FALSE(base_router_help);
}

// Outside the editor's listings the form stays, even with the option on
// the context's editor record.
TEST(RouterHelpReport, OtherListingsKeepTheirForm) {
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context context;
    context.ctx.tree = &kTree;
    context.ctx.editor = &b.ed;
    ASSERT_EQ(editor_set_options(&b.ed, kRouter), 0);
    parser_display_help_for_level(&vlan_id.node, &context.ctx);
    EXPECT_EQ(b.flush(), "    <number>              VLAN id\n");
}

}  // namespace
