// A secret typed on a line leaves no copy in freed memory: every block the
// library hands back to the heap (by free, or by a realloc that moves it)
// is searched for the secret at that moment, along each path that copies
// line text to the heap.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "alloc_fail.h"
#include "editor/editor_support.h"
#include "pager/pager_support.h"

namespace {

const char kSecret[] = "Hunter2";

// An editor with a history, one line read from the keys: the line typed,
// then the keys that walk the history.
struct Typed {
    explicit Typed(unsigned options = 0) {
        if (options != 0)
            editor_set_options(&b.ed, options);
        else
            editor_history_create(&b.ed);
        editor_history_add_entry(&b.ed, "show version");
    }
    std::string read(const std::string &keys) {
        b.io.feed(keys);
        return editor_readline(&c.ctx, &b.ed);
    }
    test::NoTerminal no_terminal;
    test::EditorBench b{80};
    test::Context c;
};

const std::string kLine = std::string("enable secret ") + kSecret;
const char kUp[] = "\x10";
const char kDown[] = "\x0e";

struct SecretPath {
    const char *name;
    void (*run)();
};

void PrintTo(const SecretPath &path, std::ostream *os) { *os << path.name; }

const SecretPath kPaths[] = {
    {"PagerCommandCopy",
     [] {
         pagertest::Bench bench(0);
         bench.run(std::string("say ") + kSecret);
     }},
    {"PagerFilterWords",
     [] {
         pagertest::Bench bench(0);
         bench.run(std::string("say x | exclude ") + kSecret);
     }},
    // A long output line: the formatted text on the heap, and the filter
    // stage's line grown twice, then the pager destroyed.
    {"PagerOutputGrowth",
     [] {
         pagertest::Bench bench(0);
         bench.run(std::string("say ") + kSecret + std::string(300, 'x') +
                   " | include H");
     }},
    {"HistoryWalkEnter", [] { Typed(0).read(kLine + kUp + "\r"); }},
    {"HistoryWalkDown", [] { Typed(0).read(kLine + kUp + kDown + "\r"); }},
    {"HistoryWalkCancel",
     [] { Typed(EDITOR_OPT_CANCEL).read(kLine + kUp + "\x03" + "\r"); }},
    {"HistoryWalkCleanUp",
     [] {
         Typed typed(0);
         typed.b.type(kLine);
         editor_history_key(16, &typed.c.ctx, &typed.b.ed);
         ASSERT_NE(typed.b.ed.saved_line, nullptr);
     }},
    {"HistoryCleanUp",
     [] {
         Typed typed(EDITOR_OPT_KEYS);
         editor_history_add_entry(&typed.b.ed, kLine.c_str());
     }},
    {"HistoryFull",
     [] {
         Typed typed(0);
         typed.b.ed.history_max = 1;
         editor_history_add_entry(&typed.b.ed, kLine.c_str());
         editor_history_add_entry(&typed.b.ed, "show clock");
     }},
    // The caller's own copies are the caller's to wipe.
    {"StringToArgv",
     [] {
         char **argv = nullptr;
         int n = parser_string_to_argv(kLine.c_str(), &argv);
         ASSERT_EQ(n, 3);
         for (int i = 0; i < n; i++) {
             editor_wipe(argv[i], strlen(argv[i]));
             free(argv[i]);
         }
         free(argv);
     }},
};

class SecretInFreedMemory : public testing::TestWithParam<SecretPath> {};

TEST_P(SecretInFreedMemory, IsWipedBeforeTheBlockIsFreed) {
    alloc_fail::FreeWatch watch(kSecret);
    GetParam().run();
    EXPECT_GT(watch.freed(), 0u) << "the path freed nothing";
    EXPECT_EQ(watch.holding(), 0u) << "blocks freed with the secret in them";
}

INSTANTIATE_TEST_SUITE_P(Paths, SecretInFreedMemory, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<SecretPath> &info) {
                             return std::string(info.param.name);
                         });

// The watch itself sees a block freed unwiped, and one a realloc moved
// (called through pointers, which the compiler cannot see through and so
// cannot drop the blocks).
void *(*volatile allocate)(size_t) = malloc;
void *(*volatile reallocate)(void *, size_t) = realloc;
void (*volatile release)(void *) = free;

TEST(SecretInFreedMemory, TheWatchSeesUnwipedBlocks) {
    alloc_fail::FreeWatch watch(kSecret);
    char *block = static_cast<char *>(allocate(16));
    ASSERT_NE(block, nullptr);
    memcpy(block, kSecret, sizeof kSecret);
    release(block);
    EXPECT_EQ(watch.holding(), 1u);
    block = static_cast<char *>(allocate(16));
    ASSERT_NE(block, nullptr);
    memcpy(block, kSecret, sizeof kSecret);
    char *moved = static_cast<char *>(reallocate(block, 1 << 20));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(watch.holding(), 2u);
    editor_wipe(moved, sizeof kSecret);
    release(moved);
    EXPECT_EQ(watch.holding(), 2u);
    EXPECT_EQ(watch.freed(), 3u);
}

}  // namespace
