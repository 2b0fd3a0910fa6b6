// The grammar checker at scale and against its earlier answers: grammars of
// 100,000 nodes of one shape each, with and without a fault, get the same
// findings a small one of the shape gets; random small grammars get every
// finding, byte for byte and in order, that the checker's first algorithms
// (a pass over every node until nothing changed, every pair of a level,
// a search from every subtree list) gave them; and a failed allocation on
// the way through each pass is reported, once.
#include <gtest/gtest.h>

#include <string>

#include "alloc_fail.h"
#include "check/check_random.h"
#include "check/check_shapes.h"
#include "check/check_support.h"

namespace {

using check_shapes::Shape;
using check_test::Findings;

constexpr int kNodes = 100000;
constexpr int E = PARSER_CHECK_ERROR;
constexpr int W = PARSER_CHECK_WARNING;

const char kReentered[] =
    "nest: This subtree can be entered again before a word is matched; its "
    "loop check stops that only on later words.";

// The chain's last sixteen words, as a finding's path shows them.
std::string chain_path() {
    std::string path = "...";
    for (int k = kNodes - 16; k < kNodes; k++)
        path += " k" + std::to_string(k);
    return path;
}

struct ScaleCase {
    const char *name;
    Shape shape;
    bool fault;
    size_t count;  // findings
    int errors;
    int severity;      // of the last finding
    std::string last;  // its text
};

const ScaleCase kScaleCases[] = {
    {"nested", Shape::kNested, false, 1, 0, W,
     "nest: This subtree is in 10 others, so the parse never enters it."},
    // Every list of the cycle is reported, each at the one subtree node that
    // leads back into it.
    {"nested_cycle", Shape::kNested, true, kNodes + 1, 0, W, kReentered},
    {"alternatives", Shape::kAlternatives, false, 0, 0, 0, ""},
    {"alternatives_covered", Shape::kAlternatives, true, 1, 0, W,
     "set <number>: An earlier number at this level accepts every value of "
     "this one, so it is never chosen."},
    {"keywords", Shape::kKeywords, false, 0, 0, 0, ""},
    {"keywords_duplicate", Shape::kKeywords, true, 1, 1, E,
     "k0: Another keyword at this level accepts the same words, so typed in "
     "full only the first is chosen and abbreviated neither is."},
    {"chain", Shape::kChain, false, 0, 0, 0, ""},
    {"shared", Shape::kShared, false, 0, 0, 0, ""},
    // Compared once, though every command's level holds it.
    {"shared_duplicate", Shape::kShared, true, 1, 1, E,
     "c0 k0: Another keyword at this level accepts the same words, so typed "
     "in full only the first is chosen and abbreviated neither is."},
    {"chain_dead_end", Shape::kChain, true, 1, 0, W,
     chain_path() + ": The path ends here without an end of line, so the "
                    "command can never be completed."},
};

// Shown by its name: the default printer reads the record's padding.
void PrintTo(const ScaleCase &c, std::ostream *os) { *os << c.name; }

class CheckScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CheckScale, LargeShapeGetsTheFindingsOfASmallOne) {
    const ScaleCase &c = GetParam();
    check_shapes::Grammar g(c.shape, kNodes, c.fault);
    Findings f = Findings::of(g.tree(), 16);
    ASSERT_EQ(f.all.size(), c.count);
    EXPECT_EQ(f.errors, c.errors);
    if (c.count == 0)
        return;
    EXPECT_EQ(f.all.back().severity, c.severity);
    EXPECT_EQ(f.all.back().message, c.last);
    size_t on_fault = 0;
    for (const auto &finding : f.all)
        on_fault += c.fault && finding.node == g.faulty();
    EXPECT_EQ(on_fault, c.fault ? 1u : 0u);
    if (c.shape != Shape::kNested)
        return;
    EXPECT_EQ(f.all[0].node, g.subtree(10));  // the eleventh is too deep
    for (size_t k = 1; k < f.all.size(); k++)
        ASSERT_EQ(f.all[k].message, kReentered) << k;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CheckScale, ::testing::ValuesIn(kScaleCases),
                         [](const auto &info) { return info.param.name; });

// Digests of blocks of 250 random grammars each, as the first algorithms
// checked them.  A deliberate change of a finding changes them: print the
// new ones with the failure and take them over.
const uint64_t kDigests[] = {
    0x1cf852f717d2a785ull, 0x57ca8b9703fb7486ull, 0xc8d03622071af92dull,
    0x0ce9a9b1c6e457a4ull, 0x726f3498e03aff0bull, 0x7207a8068d219a12ull,
    0x850cf93052d2c3c6ull, 0x8ecf3d8d4361d507ull, 0xb5e209044e1cc4d2ull,
    0xfe213e4f28406f4full, 0xc44a8744f31570b0ull, 0xd66862ca2b041461ull,
    0xd62fc6ccb0427efaull, 0x59aee7a391f936f8ull, 0x4ca977921cb8d2f2ull,
    0x9a545c325cc6b0e3ull, 0x3682e6773311bf52ull, 0xc22d0a8eff38b0adull,
    0x9d1f0a7e50487074ull, 0xc927572bc22ef5fdull, 0xf9a23e08dd9734dcull,
    0xae37724c67141bc8ull, 0x2bad9d2b579a5c9full, 0xca4647bfaf2a793eull,
    0xf667aff064b486caull, 0x9392371639e7e949ull, 0x932adaf216587ff2ull,
    0xc428e47eb6075fc1ull, 0x65e17886997a89b2ull, 0xe79144af75c963e8ull,
    0x6b9b497707e563a3ull, 0xba3fca983b748ffeull, 0x045603d2ee9fb0f0ull,
    0x892fd1849cf77453ull, 0x1a0148f7635fd78full, 0xe0dc81fea947c998ull,
    0x6bea956bb75cf5e6ull, 0x11a3f4890ff5f05bull, 0x24fd8de18eea9db7ull,
    0xce380ddc079af4b6ull,
};

TEST(CheckRandom, FindingsAreThoseOfTheFirstAlgorithms) {
    constexpr int kBlock = 250;
    int block = 0;
    for (uint64_t expected : kDigests) {
        uint64_t got =
            check_random::digest(static_cast<uint64_t>(block) * kBlock, kBlock,
                                 14695981039346656037ull);
        EXPECT_EQ(got, expected)
            << "block " << block << ": 0x" << std::hex << got << "ull";
        block++;
    }
}

void collect_quietly(int severity, const parser_node_t *, const char *message,
                     void *arg) {
    Findings::collect(severity, nullptr, message, arg);
}

// Each allocation of a check of random grammars with cycles, clashes and
// faults of every kind, failed in turn: the failure is the last finding,
// given once, and nothing is left allocated.
TEST(CheckRandom, FailedAllocationsEndTheCheckOnce) {
    const std::string kOutOfMemory =
        "There was not enough memory to check the whole grammar.";
    unsigned failed = 0;
    for (uint64_t seed = 0; seed < 40; seed++) {
        check_random::Grammar g(seed);
        unsigned calls;
        {
            alloc_fail::Plan plan(alloc_fail::Plan::kCount);
            Findings f;
            parser_check_tree(g.tree(), check_random::kRows, collect_quietly,
                              &f);
            calls = alloc_fail::calls();
        }
        failed += calls;
        for (unsigned k = 1; k <= calls; k++) {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << " call " << k);
            Findings f;
            {
                alloc_fail::Plan plan(alloc_fail::Plan::kNth, k);
                parser_check_tree(g.tree(), check_random::kRows,
                                  collect_quietly, &f);
                EXPECT_EQ(alloc_fail::live(), 0u);
            }
            ASSERT_FALSE(f.all.empty());
            EXPECT_EQ(f.all.back().message, kOutOfMemory);
            size_t reported = 0;
            for (const auto &finding : f.all)
                reported += finding.message == kOutOfMemory;
            EXPECT_EQ(reported, 1u);
        }
    }
    EXPECT_GT(failed, 40u * 4);  // every pass allocates
}

}  // namespace
