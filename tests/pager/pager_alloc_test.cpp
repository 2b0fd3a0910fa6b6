// The pager when memory runs short: every allocation of a filtered,
// paged command fails in turn, and each gives a notice (or output) without
// a leak or a crash.

#include <gtest/gtest.h>

#include "alloc_fail.h"
#include "pager/pager_support.h"

namespace {

using pagertest::Bench;

TEST(PagerAlloc, CreateFailsCleanly) {
    alloc_fail::Plan plan(alloc_fail::Plan::kAll);
    EXPECT_EQ(parser_pager_create(), nullptr);
}

TEST(PagerAlloc, EachAllocationOfAFilteredCommandMayFail) {
    const char *line = "lines 3 | include 1";
    unsigned sites;
    {
        Bench bench(0);
        alloc_fail::Plan plan(alloc_fail::Plan::kCount);
        ASSERT_EQ(bench.run(line), "\nline 1\n");
        sites = alloc_fail::calls();
    }
    ASSERT_GE(sites, 3u);  // the command's copy, the filters' buffer, a line
    for (unsigned k = 1; k <= sites; k++) {
        Bench bench(0);
        {
            alloc_fail::Plan plan(alloc_fail::Plan::kNth, k);
            std::string out = bench.run(line);
            EXPECT_NE(out.find("XXX Little memory remains.  "),
                      std::string::npos)
                << "allocation " << k << ": " << out;
        }
        parser_pager_destroy(bench.pager);  // the line buffer goes with it
        bench.pager = nullptr;
        EXPECT_EQ(alloc_fail::live(), 0u) << "allocation " << k;
    }
}

}  // namespace
