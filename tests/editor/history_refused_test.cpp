// A line the tokenizer refuses, typed at the keys and entered, then Up:
// with EDITOR_OPT_FORGET_REFUSED the refused line is not recalled (the
// line before it is), without the option it is, through every front end
// that stores lines in the history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_support.h"
#include "grammar_fixture.h"

namespace {

enum FrontEnd { kEditor, kEditorAsync, kPager, kSession, kSessionPaged };

struct RefusedCase {
    const char *name;
    FrontEnd front_end;
    const char *line;  // refused by the tokenizer
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

const parser_mode_t kMode = {"exec",  ">",     &fixture::kRouter,
                             nullptr, nullptr, nullptr};

class RefusedLine : public testing::TestWithParam<RefusedCase> {
protected:
    RefusedLine() {
        c.ctx.tree = &fixture::kRouter;
        parser_session_init(&session, &c.ctx, &b.ed, &kMode);
        fixture::actions().clear();
    }
    ~RefusedLine() override { parser_pager_destroy(pager); }

    // The line typed and entered through the front end under test.
    int enter(const std::string &line) {
        b.io.feed(line + "\r");
        switch (GetParam().front_end) {
        case kEditor:
            return editor_read_and_parse(&c.ctx, &b.ed);
        case kEditorAsync: {
            int new_line = 1, status = 0;
            while ((status = editor_read_and_parse_async(&c.ctx, &b.ed,
                                                         &new_line)) == 0) {
            }
            return status;
        }
        case kPager:
            return parser_pager_read_and_parse(pager, &c.ctx, &b.ed);
        case kSessionPaged:
            parser_session_set_pager(&session, pager);
            return parser_session_read_and_parse(&session);
        case kSession:
            return parser_session_read_and_parse(&session);
        }
        return -1;
    }
    // Up, then Enter: the line the history brings back.
    std::string recalled() {
        b.io.feed("\x10\r");
        return editor_readline(&c.ctx, &b.ed);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> h;
        const editor_history_entry_t *e = nullptr;
        while ((e = editor_history_next(&b.ed, e)) != nullptr)
            h.emplace_back(e->text);
        return h;
    }

    test::NoTerminal no_terminal;
    test::EditorBench b{80};  // its hooks before the session copies them
    test::Context c{64};
    parser_pager_t *pager = parser_pager_create();
    parser_session_t session{};
};

TEST_P(RefusedLine, StaysOutOfTheHistoryWithTheOption) {
    ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_FORGET_REFUSED), 0);
    b.ed.history_max = 1;  // a refused line evicts nothing
    ASSERT_EQ(enter("show version"), PARSER_SUCCESS);
    EXPECT_EQ(enter(GetParam().line), PARSER_BAD_INPUT);
    EXPECT_EQ(recalled(), "show version");
    EXPECT_EQ(history(), (std::vector<std::string>{"show version"}));
    EXPECT_EQ(fixture::actions().size(), 1u);
}

TEST_P(RefusedLine, IsRecalledWithoutTheOption) {
    ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_ALL), 0);
    ASSERT_EQ(enter("show version"), PARSER_SUCCESS);
    EXPECT_EQ(enter(GetParam().line), PARSER_BAD_INPUT);
    EXPECT_EQ(recalled(), GetParam().line);
    EXPECT_EQ(history(),
              (std::vector<std::string>{"show version", GetParam().line}));
}

// The longest line that fits the context's 64-byte buffer has 61
// characters; one more is too long.
const std::string kTooLong = "set hostname " + std::string(49, 'h');

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, RefusedLine,
    testing::Values(
        RefusedCase{"QuoteOpen", kEditor, "set hostname \"Hunter2"},
        RefusedCase{"QuoteOpenAsync", kEditorAsync, "set hostname \"Hunter2"},
        RefusedCase{"QuoteOpenPager", kPager, "set hostname \"Hunter2"},
        RefusedCase{"QuoteOpenPagerPipe", kPager,
                    "set hostname \"Hunter2 | include x"},
        RefusedCase{"QuoteOpenSession", kSession, "set hostname \"Hunter2"},
        RefusedCase{"QuoteOpenSessionPaged", kSessionPaged,
                    "set hostname \"Hunter2"},
        RefusedCase{"TooLong", kEditor, kTooLong.c_str()}),
    [](const testing::TestParamInfo<RefusedCase> &info) {
        return std::string(info.param.name);
    });

// Enter that completes the last word first (complete2_key) reports the
// refusal itself and parses nothing: the option still knows the line.
TEST(RefusedLineAtCompletion, StaysOutOfTheHistory) {
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
    c.ctx.tree = &fixture::kRouter;
    b.ed.complete2_key = 27;
    ASSERT_EQ(editor_set_options(&b.ed, EDITOR_OPT_FORGET_REFUSED), 0);
    b.io.feed("set hostname \"Hunter2\r");
    EXPECT_EQ(editor_read_and_parse(&c.ctx, &b.ed), PARSER_SUCCESS);
    EXPECT_EQ(c.ctx.status, PARSER_BAD_INPUT);
    EXPECT_EQ(editor_history_next(&b.ed, nullptr), nullptr);
}

}  // namespace
