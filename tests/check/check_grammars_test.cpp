// The grammars the repository ships to its tests and fuzz targets pass the
// checker: no errors, and no warnings but the ones a grammar has on purpose.
#include <gtest/gtest.h>

#include "check/check_support.h"
#include "grammar_fixture.h"
#include "reliability/reliability_grammar.h"

namespace {

using check_test::Findings;

TEST(CheckGrammars, RouterFixtureIsClean) {
    Findings f = Findings::of(&fixture::kRouter, 16);
    EXPECT_EQ(f.errors, 0) << f.text();
    EXPECT_TRUE(f.all.empty()) << f.text();
}

TEST(CheckGrammars, ReliabilityGrammarHasOnlyItsSelfContainedSubtree) {
    // "loop {again}..." is a subtree that contains itself without a loop
    // check on purpose: a word that "again" does not match descends into it
    // until the descent stack is full.
    Findings f = Findings::of(&reliability::kTree, 16);
    ASSERT_EQ(f.all.size(), 1u) << f.text();
    EXPECT_EQ(f.errors, 1);
    EXPECT_EQ(f.all[0].node, &reliability::grammar::loop_self.node);
    EXPECT_EQ(f.all[0].message,
              "loop: This subtree can be entered again before a word is "
              "matched, and no loop check stops it.");
}

}  // namespace
