// A grammar loaded at run time: every node type with its parameters, merged
// prefixes, alternatives, optional parts, option sets, repetition, levels,
// modes, dynamic nodes, generators and client node types, parsed by the
// engine as a client would.
#include <gtest/gtest.h>
#include <string.h>

#include "grammar_support.h"
#include "support.h"

namespace {

using gtest_grammar::load;
using gtest_grammar::Loaded;

constexpr uint64_t bits(int64_t v) { return static_cast<uint64_t>(v); }

// What the last action saw: its argument and its top-level entries.
struct Seen {
    std::string action;
    void *arg = nullptr;
    std::vector<parser_result_t> entries;
    std::vector<parser_result_t> nested;
};
Seen seen;

void record(const char *name, parser_results_t *results, void *arg) {
    seen.action = name;
    seen.arg = arg;
    seen.entries.assign(results->entries, results->entries + results->count);
    seen.nested.clear();
    for (uint32_t i = 0; i < results->count; i++)
        if (parser_results_t *inner = parser_get_result_subtree(results, i))
            seen.nested.insert(seen.nested.end(), inner->entries,
                               inner->entries + inner->count);
}

#define ACTION(name)                                                     \
    void name(parser_config_t *, parser_results_t *results, void *arg) { \
        record(#name, results, arg);                                     \
    }
ACTION(show_version)
ACTION(show_if)
ACTION(set_values)
ACTION(ping)
ACTION(words)
ACTION(secret)
ACTION(hostname)

int refuse_names(const char *word, const parser_node_t *node,
                 parser_config_t *context, parser_results_t *results,
                 int *match) {
    if (strcmp(word, "bad") == 0) {
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return parser_sub_parse_string(word, node, context, results, match);
}

int generate(const parser_node_t *node, parser_config_t *context,
             parser_node_t **header) {
    parser_dyn_entry_t e[2];
    memset(e, 0, sizeof e);
    strcpy(e[0].keyword, "eth0");
    strcpy(e[0].help, "First");
    e[0].save_result = 1;
    e[0].result_value.u64 = 10;
    strcpy(e[1].keyword, "eth1");
    strcpy(e[1].help, "Second");
    e[1].save_result = 1;
    e[1].result_value.u64 = 11;
    *header = parser_construct_dyn_subtree(node, context, 2, e);
    return *header != nullptr ? 0 : 1;
}

const cliparse_symbol_t kSymbols[] = {
    CLIPARSE_ACTION("show_version", show_version),
    CLIPARSE_ACTION("show_if", show_if),
    CLIPARSE_ACTION("set_values", set_values),
    CLIPARSE_ACTION("ping", ping),
    CLIPARSE_ACTION("words", words),
    CLIPARSE_ACTION("secret", secret),
    CLIPARSE_ACTION("hostname", hostname),
    CLIPARSE_GENERATOR("names", generate),
    CLIPARSE_PARSE_OPERATION("refuse_names", refuse_names),
};

const char kGrammar[] = R"(# every construct once
generator ifnames = names
nodetype name like WORD { parse = refuse_names }

mode exec prompt "r> " {
    show "Show" version "Version" -> show_version(7)
    show interfaces "Interfaces" [$ifnames "Name"] [brief %value=2 "Brief"] -> show_if
    set BOOL<yes|no> <1-10> <-5-5> ADDRESS<0-255> A.B.C.D HOST MASK MAC -> set_values("all")
    ping A.B.C.D {count %value=3 <1-100> | size %value=4 <36-1500>} -> ping
    say WORD... -> words
    @15 secret %hidden -> secret
    Exact %case -> show_version
}
mode config prompt "r(config)# " {
    hostname $name "New name" -> hostname
}
)";

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        load(&loaded_, kGrammar, kSymbols,
             sizeof kSymbols / sizeof kSymbols[0]);
        ASSERT_NE(loaded_.grammar, nullptr) << loaded_.all();
        parser_init_config(&ctx_);
        ctx_.buffer = buffer_;
        ctx_.buffer_size = sizeof buffer_;
        ctx_.level = 0;
        ctx_.tree = cliparse_grammar_tree(loaded_.grammar, "exec");
        seen = Seen();
    }
    void TearDown() override {
        parser_cleanup_dyn_subtree_memory(nullptr, &ctx_);
    }
    int parse(const char *line) { return parser_parse_string(line, &ctx_, 0); }

    test::IoCapture io_;
    Loaded loaded_;
    parser_config_t ctx_;
    char buffer_[256];
};

TEST_F(Loader, ModesAndPrompts) {
    ASSERT_EQ(cliparse_grammar_mode_count(loaded_.grammar), 2u);
    EXPECT_STREQ(cliparse_grammar_mode_name(loaded_.grammar, 1), "config");
    EXPECT_STREQ(cliparse_grammar_prompt(loaded_.grammar, "config"),
                 "r(config)# ");
    EXPECT_EQ(cliparse_grammar_tree(loaded_.grammar, "nope"), nullptr);
    EXPECT_EQ(cliparse_grammar_mode_name(loaded_.grammar, 2), nullptr);
}

TEST_F(Loader, SharedPrefixIsOneNodeAndActionArgumentsArrive) {
    const parser_node_t *show = ctx_.tree->root;
    EXPECT_STREQ(reinterpret_cast<const parser_keyword_node_t *>(show)->keyword,
                 "show");
    EXPECT_STREQ(show->help, "Show");
    EXPECT_EQ(show->alternative->type, PARSER_NODE_KEYWORD);
    EXPECT_STRNE(
        reinterpret_cast<const parser_keyword_node_t *>(show->alternative)
            ->keyword,
        "show");
    EXPECT_EQ(parse("sh ver"), PARSER_SUCCESS);
    EXPECT_EQ(seen.action, "show_version");
    EXPECT_EQ(seen.arg, reinterpret_cast<void *>(7));
}

TEST_F(Loader, EveryValueType) {
    ASSERT_EQ(parse("set no 10 -5 0x20 10.1.2.3 10.0.0.1 24 0:1:2:3:4:5"),
              PARSER_SUCCESS);
    EXPECT_STREQ(static_cast<const char *>(seen.arg), "all");
    ASSERT_EQ(seen.entries.size(), 8u);
    const uint32_t kinds[] = {PARSER_VALUE_BOOLEAN,   PARSER_VALUE_UNSIGNED,
                              PARSER_VALUE_SIGNED,    PARSER_VALUE_ADDRESS,
                              PARSER_VALUE_IPADDRESS, PARSER_VALUE_IPADDRESS,
                              PARSER_VALUE_IPMASK,    PARSER_VALUE_ETHADDRESS};
    for (size_t i = 0; i < 8; i++)
        EXPECT_EQ(seen.entries[i].kind, kinds[i]) << i;
    EXPECT_EQ(seen.entries[0].value.u32, 0u);
    EXPECT_EQ(seen.entries[2].value.s64, -5);
    EXPECT_EQ(seen.entries[3].value.address, 0x20u);
    EXPECT_EQ(seen.entries[6].value.u64, 0xFFFFFF00u);
    EXPECT_EQ(parse("set yes 11 0 0 1.1.1.1 1.1.1.1 8 0:1:2:3:4:5"),
              PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parse("set yes 1 6 0 1.1.1.1 1.1.1.1 8 0:1:2:3:4:5"),
              PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parse("set yes 1 0 256 1.1.1.1 1.1.1.1 8 0:1:2:3:4:5"),
              PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parse("set on 1 0 0 1.1.1.1 1.1.1.1 8 0:1:2:3:4:5"),
              PARSER_SYNTAX_ERROR);
    io_.take();
}

TEST_F(Loader, OptionalPartsAndGeneratedNames) {
    EXPECT_EQ(parse("show interfaces"), PARSER_SUCCESS);
    EXPECT_TRUE(seen.entries.empty());
    ASSERT_EQ(parse("show interfaces eth1 brief"), PARSER_SUCCESS);
    ASSERT_EQ(seen.entries.size(), 2u);
    EXPECT_EQ(seen.entries[0].value.u64,
              static_cast<uint64_t>(PARSER_DYN_SUBTREE_ID));
    EXPECT_EQ(seen.entries[1].value.u64, 2u);
    ASSERT_EQ(seen.nested.size(), 1u);
    EXPECT_EQ(seen.nested[0].value.u64, 11u);
    EXPECT_EQ(parse("show interfaces brief eth0"), PARSER_SYNTAX_ERROR);
    io_.take();
}

TEST_F(Loader, OptionSetTakesEachMemberOnceInAnyOrder) {
    ASSERT_EQ(parse("ping 1.2.3.4 size 100 count 2"), PARSER_SUCCESS);
    ASSERT_EQ(seen.nested.size(), 4u);
    EXPECT_EQ(seen.nested[0].value.u64, 4u);
    EXPECT_EQ(seen.nested[1].value.u64, 100u);
    EXPECT_EQ(seen.nested[2].value.u64, 3u);
    EXPECT_EQ(parse("ping 1.2.3.4"), PARSER_SUCCESS);
    EXPECT_EQ(parse("ping 1.2.3.4 count 1 count 2"), PARSER_SYNTAX_ERROR);
    io_.take();
}

TEST_F(Loader, RepeatedWordsLevelsCaseAndHidden) {
    ASSERT_EQ(parse("say a b c"), PARSER_SUCCESS);
    EXPECT_EQ(seen.entries.size(), 3u);
    EXPECT_EQ(parse("say"), PARSER_INCOMPLETE);
    EXPECT_EQ(parse("secret"), PARSER_SYNTAX_ERROR);
    ctx_.level = 15;
    EXPECT_EQ(parse("secret"), PARSER_SUCCESS);
    EXPECT_EQ(parse("exact"), PARSER_SYNTAX_ERROR);
    EXPECT_EQ(parse("Exact"), PARSER_SUCCESS);
    io_.take();
}

// A parse context at level 0 in one mode of a loaded grammar.
struct ModeContext {
    ModeContext(const cliparse_grammar_t *grammar, const char *mode) {
        parser_init_config(&ctx);
        ctx.buffer = buffer;
        ctx.buffer_size = sizeof buffer;
        ctx.level = 0;
        ctx.tree = cliparse_grammar_tree(grammar, mode);
    }
    parser_config_t ctx;
    char buffer[128];
};

// Commands taking the same repetition, or the same option set, share its
// loop; each keeps its own end.
TEST(LoaderLoops, CommandsShareTheSameRepetitionAndOptionSet) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
        CLIPARSE_ACTION("ping", ping),
    };
    Loaded l;
    load(&l,
         "subtree t {\n  x\n}\nsubtree u {\n  y\n}\nmode m {\n"
         "  sum <1-9>... -> words\n  sum <1-9>... all -> ping\n"
         "  opt {$t | $u} -> words\n  opt {$t | $u} end -> ping\n}\n",
         symbols, 2);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    ModeContext mode(l.grammar, "m");
    parser_config_t &ctx = mode.ctx;
    test::IoCapture io;
    const struct {
        const char *line;
        const char *action;
    } lines[] = {{"sum 1 2 3", "words"},
                 {"sum 4 all", "ping"},
                 {"opt y x", "words"},
                 {"opt x end", "ping"},
                 {"opt end", "ping"}};
    for (const auto &c : lines) {
        seen = Seen();
        EXPECT_EQ(parser_parse_string(c.line, &ctx, 0), PARSER_SUCCESS)
            << c.line;
        EXPECT_EQ(seen.action, c.action) << c.line;
    }
    EXPECT_NE(parser_parse_string("sum all", &ctx, 0), PARSER_SUCCESS);
    EXPECT_NE(parser_parse_string("opt x x", &ctx, 0), PARSER_SUCCESS);
    io.take();
}

// A range's bounds read as the node reads a typed word: decimal, or 0x
// hexadecimal (a bound with a leading zero is refused); a typed word with
// a leading zero is octal, so <8-0x10> takes 010 and 020 but not 021.
TEST(LoaderRanges, BoundsReadAsTheNodeReadsTypedWords) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
    };
    Loaded l;
    load(&l, "mode m {\n  n <8-0x10> -> words\n  s <-0x10--8> -> words\n}\n",
         symbols, 1);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    ModeContext mode(l.grammar, "m");
    parser_config_t &ctx = mode.ctx;
    test::IoCapture io;
    const struct {
        const char *line;
        bool accepted;
        uint64_t value;
    } lines[] = {{"n 8", true, 8},
                 {"n 010", true, 8},
                 {"n 0x10", true, 16},
                 {"n 020", true, 16},
                 {"n 16", true, 16},
                 {"n 021", false, 0},
                 {"n 08", false, 0},
                 {"n 7", false, 0},
                 {"s -010", true, bits(-8)},
                 {"s -0x10", true, bits(-16)},
                 {"s -020", true, bits(-16)},
                 {"s -021", false, 0}};
    for (const auto &c : lines) {
        seen = Seen();
        EXPECT_EQ(parser_parse_string(c.line, &ctx, 0),
                  c.accepted ? PARSER_SUCCESS : PARSER_SYNTAX_ERROR)
            << c.line;
        if (c.accepted) {
            ASSERT_EQ(seen.entries.size(), 1u) << c.line;
            EXPECT_EQ(seen.entries[0].value.u64, c.value) << c.line;
        }
    }
    io.take();
}

TEST_F(Loader, ClientNodeTypeUsesItsOperations) {
    ctx_.tree = cliparse_grammar_tree(loaded_.grammar, "config");
    ASSERT_EQ(parse("hostname core"), PARSER_SUCCESS);
    EXPECT_STREQ(seen.entries[0].value.string, "core");
    EXPECT_EQ(parse("hostname bad"), PARSER_SYNTAX_ERROR);
    const parser_node_t *name = ctx_.tree->root->next;
    EXPECT_EQ(ctx_.tree->ops[name->type].parse, refuse_names);
    EXPECT_EQ(ctx_.tree->ops[name->type].expand, parser_sub_expand_string);
    io_.take();
}

// Lines of mode m that a grammar accepts, each with the values of its
// top-level entries.
struct Valued {
    const char *line;
    std::vector<uint64_t> values;
};
void expect_values(const cliparse_grammar_t *grammar,
                   const std::vector<Valued> &lines) {
    ModeContext mode(grammar, "m");
    test::IoCapture io;
    for (const Valued &c : lines) {
        seen = Seen();
        ASSERT_EQ(parser_parse_string(c.line, &mode.ctx, 0), PARSER_SUCCESS)
            << c.line << io.take();
        ASSERT_EQ(seen.entries.size(), c.values.size()) << c.line;
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(seen.entries[i].value.u64, c.values[i]) << c.line;
    }
    io.take();
}

// A dynamic node that takes the names beginning "eth", with a value 99.
int eth_parse(const char *word, const parser_node_t *, parser_config_t *,
              parser_results_t *results, int *match) {
    bool ok = strncmp(word, "eth", 3) == 0;
    *match = ok ? PARSER_MATCH_EXACT : PARSER_MATCH_NONE;
    if (ok && results != nullptr && results->count < PARSER_MAX_RESULTS) {
        results->entries[results->count].kind = PARSER_VALUE_UNSIGNED;
        results->entries[results->count++].value.u64 = 99;
    }
    return ok ? 1 : 0;
}
const char *eth_expand(const char *word, const parser_node_t *,
                       parser_config_t *, int *match) {
    bool ok = strncmp("eth0", word, strlen(word)) == 0;
    *match = ok ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
    return ok ? "eth0" : nullptr;
}
void eth_help(const parser_node_t *, parser_config_t *) {}
void eth_debug(const parser_node_t *) {}
const parser_dynamic_ops_t kEthOps = {eth_parse, eth_expand, eth_help,
                                      eth_debug};

// A dynamic node written first in its list would head it and answer for
// the whole list: `brief` is reached whatever the written order.
TEST(LoaderDynamic, WrittenFirstItStillLetsItsSiblingsMatch) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("show_if", show_if),
        CLIPARSE_DYNAMIC("eth_ops", &kEthOps),
    };
    Loaded l;
    load(&l,
         "dynamic ifname = eth_ops\nmode m {\n"
         "  show interfaces [$ifname \"Name\"] [brief %value=2 \"Brief\"] "
         "-> show_if\n}\n",
         symbols, 2);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    ASSERT_EQ(l.findings.size(), 1u) << l.all();
    EXPECT_EQ(l.findings[0].find("3:20: note: a dynamic node is tried after"),
              0u)
        << l.all();
    expect_values(l.grammar, {{"show interfaces brief", {2}},
                              {"show interfaces eth1 brief", {99, 2}},
                              {"show interfaces eth1", {99}}});
}

// A valued choice leaves one entry whose value tells the alternatives
// apart: the number a keyword's text is, or its %value.
TEST(LoaderChoice, TheChosenKeywordsValueArrives) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
    };
    Loaded l;
    load(&l,
         "mode m {\n  speed (10 | 100 | auto %value=0):speed "
         "[duplex (full %value=2 | half %value=1):duplex] -> words\n}\n",
         symbols, 1);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    EXPECT_TRUE(l.findings.empty()) << l.all();
    expect_values(l.grammar, {{"speed 10", {10}},
                              {"speed 100 duplex half", {100, 1}},
                              {"speed auto duplex full", {0, 2}}});
}

// The language's own forms are rows of the loader's: the library's node
// types keep their answers beside them ('33' is a mask, a host node's
// refusal speaks of host names).
TEST(LoaderForms, DottedMacContiguousMaskAndStrictHost) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
    };
    Loaded l;
    load(&l,
         "mode m {\n  mac MAC<dotted> -> words\n  mask MASK<contiguous> -> "
         "words\n  host HOST<strict> -> words\n  plain MASK HOST -> "
         "words\n}\n",
         symbols, 1);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    EXPECT_TRUE(l.findings.empty()) << l.all();
    ModeContext mode(l.grammar, "m");
    test::IoCapture io;
    const struct {
        const char *line;
        const char *said;  // the refusal, or null when accepted
        uint64_t value;    // the first entry's (a MAC's first bytes)
    } lines[] = {
        {"mac 0011.22aa.BBCC", nullptr, 0x1100},
        {"mac 0011.22aa.bbc", "Malformed Ethernet address.", 0},
        {"mac 0011.22aa.bbcc.", "Malformed Ethernet address.", 0},
        {"mac 00:11:22:aa:bb:cc", "", 0},
        {"mask 255.255.255.0", nullptr, 0xFFFFFF00u},
        {"mask 24", nullptr, 0xFFFFFF00u},
        {"mask 33", "Malformed IP mask.", 0},
        {"mask 255.0.255.0", "Malformed IP mask.", 0},
        {"host 10.0.0.1", nullptr, 0x0A000001u},
        {"host 1.2.3.256", "Malformed IP address.", 0},
        {"host core", "Hostnames not supported.", 0},
        {"plain 33 10.0.0.1", nullptr, 0x21000000u},
        {"plain 24 1.2.3.256", "Hostnames not supported.", 0},
    };
    for (const auto &c : lines) {
        seen = Seen();
        int status = parser_parse_string(c.line, &mode.ctx, 0);
        std::string out = io.take();
        if (c.said == nullptr) {
            ASSERT_EQ(status, PARSER_SUCCESS) << c.line << out;
            ASSERT_FALSE(seen.entries.empty()) << c.line;
            uint64_t v = seen.entries[0].value.u64;
            if (seen.entries[0].kind == PARSER_VALUE_ETHADDRESS)
                v &= 0xFFFF;
            EXPECT_EQ(v, c.value) << c.line;
        } else {
            EXPECT_NE(status, PARSER_SUCCESS) << c.line;
            EXPECT_NE(out.find(c.said), std::string::npos) << c.line << out;
        }
    }
}

// LINE takes every word to the end of the line, leaving one entry (its
// first word) however long the line, and lists as LINE in help.
TEST(LoaderLine, TheRestOfTheLineInOneEntry) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
    };
    Loaded l;
    load(&l, "mode m {\n  banner \"Banner\" LINE \"Text\" -> words\n}\n",
         symbols, 1);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    ModeContext mode(l.grammar, "m");
    test::IoCapture io;
    std::string line = "banner";
    for (int i = 0; i < PARSER_MAX_RESULTS + 10; i++)
        line += " w" + std::to_string(i);
    seen = Seen();
    ASSERT_EQ(parser_parse_string(line.c_str(), &mode.ctx, 0), PARSER_SUCCESS)
        << io.take();
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_STREQ(seen.entries[0].value.string, "w0");
    EXPECT_EQ(parser_parse_string("banner", &mode.ctx, 0), PARSER_INCOMPLETE);
    io.take();
    parser_display_help_for_level(mode.ctx.tree->root->next, &mode.ctx);
    EXPECT_NE(io.take().find("LINE"), std::string::npos);
}

// An interface with an optional sub-interface: the optional end written
// after the subtree's reference, as a subtree of its own, may be left out
// or given, and the words after it still follow.
TEST(LoaderSubtrees, AnOptionalEndAfterTheReference) {
    static const cliparse_symbol_t symbols[] = {
        CLIPARSE_ACTION("words", words),
    };
    Loaded l;
    load(&l,
         "subtree ifname {\n  ethernet <0-47>\n  loopback <0-1023>\n}\n"
         "subtree subif {\n  sub <1-4094>\n}\n"
         "mode m {\n  show interface $ifname [$subif] [brief] -> words\n}\n",
         symbols, 1);
    ASSERT_NE(l.grammar, nullptr) << l.all();
    EXPECT_TRUE(l.findings.empty()) << l.all();
    ModeContext mode(l.grammar, "m");
    test::IoCapture io;
    const struct {
        const char *line;
        size_t nested;  // the numbers in the subtrees' blocks
    } lines[] = {{"show interface ethernet 3", 1},
                 {"show interface ethernet 3 sub 100", 2},
                 {"show interface loopback 7 sub 5 brief", 2},
                 {"show interface loopback 7 brief", 1}};
    for (const auto &c : lines) {
        seen = Seen();
        ASSERT_EQ(parser_parse_string(c.line, &mode.ctx, 0), PARSER_SUCCESS)
            << c.line << io.take();
        EXPECT_EQ(seen.nested.size(), c.nested) << c.line;
    }
    EXPECT_NE(parser_parse_string("show interface sub 100", &mode.ctx, 0),
              PARSER_SUCCESS);
    io.take();
}

// A session's parse context, its output captured; no session is current
// after it.
struct SessionContext {
    SessionContext() {
        parser_init_config(&ctx);
        ctx.buffer = buffer;
        ctx.buffer_size = sizeof buffer;
        ctx.level = 0;
    }
    ~SessionContext() {
        parser_session_activate(nullptr);
        io.take();
    }
    test::IoCapture io;
    parser_config_t ctx{};
    char buffer[128] = {};
    parser_session_t session{};
};

// The library's own callbacks load by their names, as the compiler knows
// them, without the client listing them: the session's actions run in a
// session, and a node type's operation is the library's.
TEST(LoaderLibraryNames, SessionActionsAndOperationsNeedNoTable) {
    Loaded l;
    load(&l,
         "nodetype plain like WORD { parse = parser_sub_parse_string }\n"
         "mode exec {\n  name \"Name\" $plain \"A name\"\n}\n"
         "mode config {\n"
         "  exit \"Leave this mode\" -> parser_session_exit_action\n"
         "  end \"Back to the base mode\" -> parser_session_end_action\n"
         "  debug \"Trace\" <0-9> \"Level\" -> parser_debug\n"
         "}\n");
    ASSERT_NE(l.grammar, nullptr) << l.all();
    const parser_tree_t *exec = cliparse_grammar_tree(l.grammar, "exec");
    EXPECT_EQ(exec->ops[exec->root->next->type].parse, parser_sub_parse_string);
    const parser_mode_t base = {"exec", ">", exec, nullptr, nullptr, nullptr};
    const parser_mode_t config = {
        "config", "(config)#", cliparse_grammar_tree(l.grammar, "config"),
        &base,    nullptr,     nullptr};
    SessionContext sc;
    parser_session_t &session = sc.session;
    ASSERT_EQ(parser_session_init(&session, &sc.ctx, nullptr, &base), 0);
    for (const char *line : {"exit", "end"}) {
        ASSERT_EQ(parser_session_enter_mode(&session, &config, nullptr), 0);
        EXPECT_EQ(parser_session_parse_line(&session, line), PARSER_SUCCESS)
            << line;
        EXPECT_EQ(parser_session_mode(&session), &base) << line;
    }
}

// `end MODE` on a mode names the mode end returns to: a switch's
// configuration ends in privileged exec, above the base user mode, in a
// session whose modes the loaded grammar describes.
TEST(LoaderModes, EndNamesTheModeEndReturnsTo) {
    Loaded l;
    load(&l,
         "mode user {\n  enable \"Privileged\"\n}\n"
         "mode privileged end privileged {\n  show \"Show\"\n}\n"
         "mode configure prompt \"(config)#\" end privileged {\n"
         "  end \"Back to privileged exec\" -> parser_session_end_action\n"
         "}\n");
    ASSERT_NE(l.grammar, nullptr) << l.all();
    EXPECT_EQ(cliparse_grammar_end_mode(l.grammar, "user"), nullptr);
    EXPECT_STREQ(cliparse_grammar_end_mode(l.grammar, "configure"),
                 "privileged");
    EXPECT_EQ(cliparse_grammar_end_mode(l.grammar, "nope"), nullptr);
    parser_mode_t modes[3] = {};
    for (size_t i = 0; i < 3; i++) {
        const char *name = cliparse_grammar_mode_name(l.grammar, i);
        modes[i].name = name;
        modes[i].tree = cliparse_grammar_tree(l.grammar, name);
        const char *end = cliparse_grammar_end_mode(l.grammar, name);
        for (size_t k = 0; k < 3 && end != nullptr; k++)
            if (strcmp(end, cliparse_grammar_mode_name(l.grammar, k)) == 0)
                modes[i].end = &modes[k];
    }
    SessionContext sc;
    parser_session_t &session = sc.session;
    ASSERT_EQ(parser_session_init(&session, &sc.ctx, nullptr, &modes[0]), 0);
    ASSERT_EQ(parser_session_enter_mode(&session, &modes[1], nullptr), 0);
    ASSERT_EQ(parser_session_enter_mode(&session, &modes[2], nullptr), 0);
    EXPECT_EQ(parser_session_parse_line(&session, "end"), PARSER_SUCCESS);
    EXPECT_EQ(parser_session_mode(&session), &modes[1]);
}

}  // namespace
