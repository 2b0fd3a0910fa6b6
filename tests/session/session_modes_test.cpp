// Modes: the stack a session's lines move through, its prompt, the
// fallbacks a failing line is tried in and the error the user then sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cliparse.h"
#include "grammar_parts.h"
#include "session_support.h"

namespace {

using test::RouterSession;

struct Step {
    const char *line;
    const char *prompt;  // after the line
    const char *mode;
    const char *value;  // the mode's value, or null
};

TEST(SessionModes, ThePromptAndTheValueFollowTheModes) {
    RouterSession r;
    EXPECT_STREQ(r.session.prompt, "router#");
    EXPECT_EQ(r.ed.prompt, r.session.prompt);
    const Step steps[] = {
        {"configure terminal", "router(config)#", "config", nullptr},
        {"interface eth0", "router(config-if)#", "config-if", "eth0"},
        {"exit", "router(config)#", "config", nullptr},
        {"hostname edge", "edge(config)#", "config", nullptr},
        {"interface eth1", "edge(config-if)#", "config-if", "eth1"},
        {"end", "edge#", "exec", nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.line);
        ASSERT_EQ(r.parse(step.line), PARSER_SUCCESS);
        EXPECT_STREQ(r.session.prompt, step.prompt);
        EXPECT_EQ(r.mode(), step.mode);
        EXPECT_EQ(r.c.ctx.tree, parser_session_mode(&r.session)->tree);
        const char *value =
            static_cast<const char *>(parser_session_mode_value(&r.session));
        if (step.value == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, step.value);
    }
}

TEST(SessionModes, AModeIsEnteredAboveItsParent) {
    RouterSession r;
    char a[] = "a", b[] = "b";
    // config-if's parent is not on the stack: it goes on top.
    ASSERT_EQ(parser_session_enter_mode(&r.session, &router_config_if_mode, a),
              0);
    EXPECT_EQ(r.session.depth, 2);
    ASSERT_EQ(
        parser_session_enter_mode(&r.session, &router_config_mode, nullptr), 0);
    ASSERT_EQ(parser_session_enter_mode(&r.session, &router_config_if_mode, b),
              0);
    ASSERT_EQ(parser_session_enter_mode(&r.session, &router_config_if_mode, a),
              0);
    // config went above exec, each config-if above config.
    EXPECT_EQ(r.session.depth, 3);  // exec, config, config-if a
    EXPECT_EQ(parser_session_mode_value(&r.session), a);
    parser_session_exit_mode(&r.session);
    EXPECT_EQ(r.mode(), "config");
}

TEST(SessionModes, TheStackKeepsItsBaseAndItsDepth) {
    RouterSession r;
    EXPECT_EQ(parser_session_exit_mode(&r.session), -1);
    EXPECT_EQ(r.mode(), "exec");
    // A mode without a parent always goes on top.
    const parser_mode_t deep = {"deep",  ">",     router_config_mode.tree,
                                nullptr, nullptr, nullptr};
    for (int i = 1; i < PARSER_SESSION_MODE_DEPTH; i++)
        ASSERT_EQ(parser_session_enter_mode(&r.session, &deep, nullptr), 0);
    EXPECT_EQ(parser_session_enter_mode(&r.session, &deep, nullptr), -1);
    EXPECT_EQ(r.session.depth, PARSER_SESSION_MODE_DEPTH);
    parser_session_end_mode(&r.session);
    EXPECT_EQ(r.session.depth, 1);
    EXPECT_STREQ(r.session.prompt, "router#");
    parser_session_set_host(&r.session, nullptr);
    EXPECT_STREQ(r.session.prompt, "#");
    parser_session_t other;
    const parser_mode_t no_tree = {"none",  ">",     nullptr,
                                   nullptr, nullptr, nullptr};
    EXPECT_EQ(parser_session_init(&other, &r.c.ctx, nullptr, &no_tree), -1);
    EXPECT_EQ(parser_session_init(&other, &r.c.ctx, nullptr, nullptr), -1);
}

// A mode's `end` is where end (and end_char, which ends the same way)
// returns when the stack holds it: a switch's configuration modes end in
// privileged exec, above the base user mode.  Without it on the stack (or
// with none named), end returns to the base mode; at the end mode already,
// nothing changes.
TEST(SessionModes, EndReturnsToTheModesEnd) {
    const parser_tree_t *tree = router_config_mode.tree;
    const parser_mode_t priv = {"priv", "#", tree, nullptr, nullptr, nullptr};
    const parser_mode_t conf = {"conf", "(config)#", tree,
                                &priv,  nullptr,     &priv};
    const parser_mode_t conf_if = {"conf-if", "(config-if)#", tree,
                                   &conf,     nullptr,        &priv};
    const parser_mode_t stays = {"stays", "#", tree, nullptr, nullptr, &stays};
    struct Case {
        std::vector<const parser_mode_t *> entered;
        const char *after_end;
        bool changed;
    };
    const Case kCases[] = {
        {{&priv, &conf, &conf_if}, "priv", true},
        {{&priv, &conf}, "priv", true},
        {{&priv}, "exec", true},  // priv itself names no end
        {{&stays}, "stays", false},
        {{&conf, &conf_if}, "exec", true},
        {{&priv, &router_config_mode}, "exec", true},
    };
    for (const Case &c : kCases) {
        RouterSession r;
        for (const parser_mode_t *m : c.entered)
            ASSERT_EQ(parser_session_enter_mode(&r.session, m, nullptr), 0);
        SCOPED_TRACE(std::string(c.entered.back()->name) + " -> " +
                     c.after_end);
        uint32_t changes = r.session.mode_changes;
        parser_session_end_mode(&r.session);
        EXPECT_EQ(r.mode(), c.after_end);
        EXPECT_EQ(r.session.mode_changes != changes, c.changed);
        EXPECT_EQ(r.c.ctx.tree, parser_session_mode(&r.session)->tree);
    }
}

// A session begun on a context that holds another grammar takes it into
// the base mode; leaving a mode above the base says so.
TEST(SessionModes, ASessionBeginsInItsBaseModeAndExitSaysItLeft) {
    RouterSession r;
    r.c.ctx.tree = router_config_if_mode.tree;
    r.ed.prompt = "stale>";
    ASSERT_EQ(
        parser_session_init(&r.session, &r.c.ctx, &r.ed, &router_exec_mode), 0);
    EXPECT_EQ(r.c.ctx.tree, router_exec_mode.tree);
    EXPECT_STREQ(r.ed.prompt, router_exec_mode.prompt);
    ASSERT_EQ(
        parser_session_enter_mode(&r.session, &router_config_mode, nullptr), 0);
    EXPECT_EQ(parser_session_exit_mode(&r.session), 0);
    EXPECT_EQ(r.c.ctx.tree, router_exec_mode.tree);
    EXPECT_EQ(parser_session_exit_mode(&r.session), -1);
}

// A base mode whose "end" ends the modes, and a mode above it that falls
// back to it: "end" run there through the fallback changes no mode (the
// session is at its base then), so the session stays in its own mode.
namespace end_at_base {
using namespace grammar_parts;
const parser_end_of_line_node_t end_eol = {
    {kEndOfLine, nullptr, nullptr, "", 0}, parser_session_end_action, nullptr};
const parser_keyword_node_t end_kw = {
    {kKeyword, &end_eol.node, nullptr, "", 0}, "end", 0, 0, {0}, 0};
const parser_tree_t base_tree = {&end_kw.node, kOps};
const parser_keyword_node_t other_kw = {
    {kKeyword, &end_eol.node, nullptr, "", 0}, "other", 0, 0, {0}, 0};
const parser_tree_t upper_tree = {&other_kw.node, kOps};
const parser_mode_t base = {"base", ">", &base_tree, nullptr, nullptr, nullptr};
const parser_mode_t upper = {"upper", "(up)>", &upper_tree,
                             &base,   &base,   nullptr};
}  // namespace end_at_base

TEST(SessionModes, AFallbackAtTheBaseThatEndsNoModeKeepsTheMode) {
    RouterSession r;
    ASSERT_EQ(
        parser_session_init(&r.session, &r.c.ctx, &r.ed, &end_at_base::base),
        0);
    ASSERT_EQ(
        parser_session_enter_mode(&r.session, &end_at_base::upper, nullptr), 0);
    EXPECT_EQ(r.parse("end"), PARSER_SUCCESS);
    EXPECT_EQ(r.mode(), "upper");
    EXPECT_STREQ(r.session.prompt, "(up)>");
    EXPECT_EQ(r.parse("other"), PARSER_SUCCESS);  // ends the modes
    EXPECT_EQ(r.mode(), "base");
}

// Lines typed in config-if (interface eth0), whose fallback is config and
// config's is exec.
struct FallbackCase {
    const char *line;
    int status;
    const char *output;
    const char *prompt;      // after the line
    const char *after_exit;  // the prompt after one more exit
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const FallbackCase &c, std::ostream *os) { *os << c.line; }

class SessionFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(SessionFallback, ALineFailingInTheModeIsTriedInItsFallbacks) {
    const FallbackCase &t = GetParam();
    RouterSession r;
    ASSERT_EQ(r.parse("configure terminal"), PARSER_SUCCESS);
    ASSERT_EQ(r.parse("interface eth0"), PARSER_SUCCESS);
    r.io.take();
    EXPECT_EQ(r.parse(t.line), t.status);
    EXPECT_EQ(r.io.take(), t.output);
    EXPECT_STREQ(r.session.prompt, t.prompt);
    parser_session_exit_mode(&r.session);
    EXPECT_STREQ(r.session.prompt, t.after_exit);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SessionFallback,
    testing::Values(
        // The mode's own command.
        FallbackCase{"mtu 1500", PARSER_SUCCESS, "\neth0: mtu 1500\n",
                     "router(config-if)#", "router(config)#"},
        // A config command: run there, the session stays in its mode.
        FallbackCase{"hostname edge", PARSER_SUCCESS, "\n", "edge(config-if)#",
                     "edge(config)#"},
        // A config command that enters a mode enters it from config, so
        // exit leads back to config, not to the first interface.
        FallbackCase{"interface eth1", PARSER_SUCCESS, "\n",
                     "router(config-if)#", "router(config)#"},
        // An exec command two fallbacks away, as "do" runs it.
        FallbackCase{"show version", PARSER_SUCCESS,
                     "\ncliparse router, version 1.0\n", "router(config-if)#",
                     "router(config)#"},
        // Ambiguous in the mode (exit, end): its answer, though exec
        // would take "e" for its exit.
        FallbackCase{"e", PARSER_AMBIGUOUS, "", "router(config-if)#",
                     "router(config)#"},
        // Failing everywhere: nothing printed by the parse itself.
        FallbackCase{"bogus", PARSER_SYNTAX_ERROR, "", "router(config-if)#",
                     "router(config)#"}));

struct OwnErrorCase {
    const char *line;
    int status;  // in config-if
    const char *word;
};

// Printed by its text, not as raw bytes with their padding.
void PrintTo(const OwnErrorCase &c, std::ostream *os) { *os << c.line; }

class SessionOwnError : public testing::TestWithParam<OwnErrorCase> {};

// When every fallback fails too, the context describes the mode's attempt,
// and the editor shows exactly what it shows for the mode's grammar alone
// ("show" is incomplete in exec, but unknown in config-if; "mtu" is
// incomplete in config-if, but unknown in config).
TEST_P(SessionOwnError, TheUserSeesTheModesOwnError) {
    const OwnErrorCase &t = GetParam();
    std::string plain;
    const parser_node_t *plain_stop = nullptr;
    {
        RouterSession alone;
        alone.c.ctx.tree = router_config_if_mode.tree;
        alone.ed.prompt = "router(config-if)#";
        alone.io.feed(std::string(t.line) + "\r");
        EXPECT_EQ(editor_read_and_parse(&alone.c.ctx, &alone.ed), t.status);
        plain = alone.io.take();
        plain_stop = alone.c.ctx.stop_level;
    }
    RouterSession r;
    ASSERT_EQ(r.parse("configure terminal"), PARSER_SUCCESS);
    ASSERT_EQ(r.parse("interface eth0"), PARSER_SUCCESS);
    r.io.take();
    EXPECT_EQ(r.enter(std::string(t.line) + "\r"), t.status);
    EXPECT_EQ(r.io.take(), plain);
    EXPECT_STREQ(r.c.ctx.word, t.word);
    EXPECT_EQ(r.c.ctx.stop_level, plain_stop);
    EXPECT_EQ(r.c.ctx.tree, router_config_if_mode.tree);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SessionOwnError,
    testing::Values(OwnErrorCase{"show", PARSER_SYNTAX_ERROR, "show"},
                    OwnErrorCase{"mtu", PARSER_INCOMPLETE, "<end of line>"},
                    OwnErrorCase{"shutdown now", PARSER_SYNTAX_ERROR, "now"}));

TEST(SessionModes, ControlZRunsTheLineAndReturnsToTheBaseMode) {
    RouterSession r;
    ASSERT_EQ(r.parse("configure terminal"), PARSER_SUCCESS);
    ASSERT_EQ(r.parse("interface eth0"), PARSER_SUCCESS);
    r.io.take();
    EXPECT_EQ(r.enter("mtu 9000\x1a"), PARSER_SUCCESS);
    EXPECT_EQ(r.io.take(), "router(config-if)#mtu 9000\neth0: mtu 9000\n\n");
    EXPECT_EQ(r.mode(), "exec");
    EXPECT_EQ(r.session.settings.end_seen, 0);
    // With the end character off, Control-Z is an unprintable key.
    r.session.settings.end_char = 0;
    ASSERT_EQ(r.parse("configure terminal"), PARSER_SUCCESS);
    EXPECT_EQ(r.enter("\x1a\r"), PARSER_SUCCESS);
    EXPECT_EQ(r.mode(), "config");
}

TEST(SessionModes, TheEventLoopReadParsesInTheModes) {
    RouterSession r;
    int new_line = 1;
    std::string keys = "configure terminal\rinterface eth3\rshow mode\r";
    r.io.feed(keys);
    std::vector<int> statuses;
    for (size_t i = 0; i < keys.size(); i++) {
        int status = parser_session_read_and_parse_async(&r.session, &new_line);
        if (status != 0)
            statuses.push_back(status);
    }
    EXPECT_EQ(statuses, std::vector<int>(3, PARSER_SUCCESS));
    EXPECT_STREQ(r.session.prompt, "router(config-if)#");
    // show mode is an exec command: it runs there, two fallbacks away.
    EXPECT_NE(r.io.take().find("mode exec\n"), std::string::npos);
}

}  // namespace
