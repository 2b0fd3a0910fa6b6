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

TEST(CheckGrammars, ReliabilityGrammarHasOnlyItsHostileShapes) {
    // "deep a1 ... a12" nests twelve subtrees on purpose: the parse cannot
    // enter the eleventh.  "loop {again}..." is a subtree that contains
    // itself without a loop check on purpose: a word that "again" does not
    // match descends into it until the descent stack is full.
    Findings f = Findings::of(&reliability::kTree, 16);
    ASSERT_EQ(f.all.size(), 2u) << f.text();
    EXPECT_EQ(f.errors, 1);
    EXPECT_EQ(f.all[0].severity, PARSER_CHECK_WARNING);
    EXPECT_EQ(f.all[0].node, &reliability::grammar::deep11.node);
    EXPECT_EQ(f.all[0].message,
              "deep a1 a2 a3 a4 a5 a6 a7 a8 a9 a10: This subtree is in 10 "
              "others, so the parse never enters it.");
    EXPECT_EQ(f.all[1].node, &reliability::grammar::loop_self.node);
    EXPECT_EQ(f.all[1].message,
              "loop: This subtree can be entered again before a word is "
              "matched, and no loop check stops it.");
}

}  // namespace
