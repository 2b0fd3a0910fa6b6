// A session's own pager: output filters on the lines of any mode (and of
// its fallbacks), through the session's vector, never the process's.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "cliparse.h"
#include "session_support.h"

namespace {

using test::RouterSession;

struct PagedSession : RouterSession {
    PagedSession() : pager(parser_pager_create()) {
        parser_pager_set_length(pager, 0);
        parser_session_set_pager(&session, pager);
        parse("configure terminal");
        parse("interface eth0");
        io.take();
    }
    ~PagedSession() { parser_pager_destroy(pager); }
    parser_pager_t *pager;
};

struct FilterCase {
    const char *keys;
    int status;
    const char *output;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.keys; }

class SessionPager : public testing::TestWithParam<FilterCase> {};

TEST_P(SessionPager, FiltersApplyInTheModesAndTheirFallbacks) {
    const FilterCase &t = GetParam();
    PagedSession p;
    parser_io_vector_t before = parser_io;
    EXPECT_EQ(p.enter(t.keys), t.status);
    EXPECT_EQ(p.io.take(), t.output);
    EXPECT_EQ(parser_io.io_putchar, before.io_putchar);  // the session's only
    EXPECT_EQ(p.session.settings.io.io_putchar, before.io_putchar);
    EXPECT_STREQ(p.session.prompt, "router(config-if)#");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SessionPager,
    testing::Values(
        // An exec command two fallbacks away, filtered.
        FilterCase{"show version | include version\r", PARSER_SUCCESS,
                   "router(config-if)#show version | include version\n"
                   "cliparse router, version 1.0\n\n"},
        FilterCase{"show version | exclude router\r", PARSER_SUCCESS,
                   "router(config-if)#show version | exclude router\n\n"},
        // The mode's own command, counted.
        FilterCase{
            "mtu 1500 | count\r", PARSER_SUCCESS,
            "router(config-if)#mtu 1500 | count\nNumber of lines: 1\n\n"}));

// Command files take filters too, with the session's pager.
TEST(SessionPagerFile, ACommandFileLineMayCarryFilters) {
    PagedSession p;
    std::string text = "mtu 1500 | include 1500\nmtu 9000 | exclude mtu\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_EQ(parser_session_run_file(&p.session, stream, "cfg", 0), 0);
    fclose(stream);
    EXPECT_EQ(p.io.take(), "\neth0: mtu 1500\n\n");
}

// A bad filter is reported once, by the filter's own message with the
// line's place, and the line counts as failed; nothing of the command ran.
TEST(SessionPagerFile, ABadFilterIsOneMessageAndOneFailure) {
    PagedSession p;
    p.parse("bogus");  // an earlier failure leaves its text in the context
    p.io.take();
    std::string text = "mtu 1500 | include (\nmtu 9000 | include 9\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_EQ(parser_session_run_file(&p.session, stream, "cfg", 0), 1);
    fclose(stream);
    EXPECT_EQ(p.io.take(),
              "cfg:1: Bad regular expression '(': Unmatched ( or \\(.\n\n"
              "\neth0: mtu 9000\n");
}

}  // namespace
