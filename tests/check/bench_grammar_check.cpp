// The benchmark's replay grammar, loaded as the replay loads it, passes the
// checker in every mode and in both value flavours.
#include <gtest/gtest.h>

#include <string>

#include "check/check_support.h"
#include "grammar_loader.h"

namespace {

using check_test::Findings;

TEST(CheckBenchGrammar, EveryModeIsClean) {
    std::string text;
    if (!bench::read_file(REPLAY_GRAMMAR, &text))
        GTEST_SKIP() << "no replay grammar at " REPLAY_GRAMMAR;
    for (bool exact : {false, true}) {
        bench::Grammar grammar;
        ASSERT_TRUE(grammar.load(text.data(), text.size(), exact))
            << grammar.error();
        for (int m = 0; m < bench::MODE_COUNT; m++) {
            Findings f = Findings::of(grammar.tree(static_cast<bench::Mode>(m)),
                                      bench::TYPE_COUNT);
            EXPECT_EQ(f.errors, 0) << "mode " << m << "\n" << f.text();
            EXPECT_TRUE(f.all.empty()) << "mode " << m << "\n" << f.text();
        }
    }
}

}  // namespace
