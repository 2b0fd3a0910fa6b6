// Command files: comments and blank lines skipped, modes followed, each
// failure reported with its place and word, over-long lines refused, and
// the count of failed lines returned.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "alloc_fail.h"
#include "cliparse.h"
#include "session_support.h"

namespace {

using test::RouterSession;

// Runs text as the command file "cfg" through a fresh router session.
struct FileRun {
    explicit FileRun(const std::string &text, int flags,
                     uint32_t buffer_size = 512) {
        RouterSession r;
        r.c.ctx.buffer_size = buffer_size;
        FILE *stream =
            fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        failed = parser_session_run_file(&r.session, stream, "cfg", flags);
        fclose(stream);
        output = r.io.take();
        prompt = r.session.prompt;
    }
    int failed;
    std::string output;
    std::string prompt;
};

struct FileCase {
    const char *name;
    const char *text;
    int flags;
    int failed;
    const char *output;
    const char *prompt;  // after the run
};

class CommandFile : public testing::TestWithParam<FileCase> {};

TEST_P(CommandFile, RunsAsASessionWould) {
    const FileCase &t = GetParam();
    FileRun run(t.text, t.flags);
    EXPECT_EQ(run.failed, t.failed);
    EXPECT_EQ(run.output, t.output);
    EXPECT_EQ(run.prompt, t.prompt);
}

const char kConfig[] =
    "! interfaces\n"
    "configure terminal\n"
    "\n"
    "interface eth0\n"
    "   # the uplink\n"
    " mtu 9000\r\n"
    " bogus\n"
    " ip address 10.1.2.3\n"
    " mtu\n"
    "\t!\n"
    "exit";

INSTANTIATE_TEST_SUITE_P(
    Files, CommandFile,
    testing::Values(
        FileCase{"GoesOnAfterErrors", kConfig, 0, 2,
                 "\n\n\neth0: mtu 9000\n"
                 "cfg:7: Syntax error at 'bogus'\n"
                 "\neth0: ip address 10.1.2.3\n"
                 "cfg:9: More information is needed at '<end of line>'\n"
                 "\n",
                 "router(config)#"},
        FileCase{"StopsAtTheFirstError", kConfig, PARSER_RUN_STOP_AT_ERROR, 1,
                 "\n\n\neth0: mtu 9000\n"
                 "cfg:7: Syntax error at 'bogus'\n",
                 "router(config-if)#"},
        FileCase{"EchoesEachLineAfterItsPrompt", kConfig, PARSER_RUN_ECHO, 2,
                 "router#configure terminal\n"
                 "router(config)#interface eth0\n"
                 "router(config-if)# mtu 9000\neth0: mtu 9000\n"
                 "router(config-if)# bogus\n"
                 "cfg:7: Syntax error at 'bogus'\n"
                 "router(config-if)# ip address 10.1.2.3\n"
                 "eth0: ip address 10.1.2.3\n"
                 "router(config-if)# mtu\n"
                 "cfg:9: More information is needed at '<end of line>'\n"
                 "router(config-if)#exit\n",
                 "router(config)#"},
        // A refused value: the node's own reason first, with the place.
        FileCase{"AValueTheNodeRefuses",
                 "configure terminal\ninterface e\n"
                 "ip address 999.1.1.1\n",
                 0, 1,
                 "\n\ncfg:3: Malformed IP address.\n"
                 "cfg:3: Invalid value at '999.1.1.1'\n",
                 "router(config-if)#"},
        // exit in the base mode leaves the session: the file stops there.
        FileCase{"ExitInTheBaseModeStopsTheFile",
                 "show version\nbogus\nexit\nshow version\nbogus\n", 0, 1,
                 "\ncliparse router, version 1.0\n"
                 "cfg:2: Syntax error at 'bogus'\n\n",
                 "router#"},
        FileCase{"OnlyCommentsAndBlanks", "!\n#\n \n\t# x\n\n", 0, 0, "",
                 "router#"},
        // "e" is exit or end in config; the fallback's answer would differ.
        FileCase{"Ambiguous", "configure terminal\ninterface x\nex\ne\n", 0, 1,
                 "\n\n\n"
                 "cfg:4: Ambiguous match at 'e'\n",
                 "router(config)#"},
        FileCase{"BadQuotes", "show \"version\n", 0, 1,
                 "cfg:1: No closing quote found in line at 'version'\n",
                 "router#"}),
    [](const testing::TestParamInfo<FileCase> &info) {
        return std::string(info.param.name);
    });

// A line longer than the buffer is refused whole and its tail is not taken
// for a line of its own; the lines around it run.
TEST(CommandFileLimits, ALineLongerThanTheBufferIsReportedAndNeverRun) {
    std::string long_line = "hostname " + std::string(60, 'x') + " mtu 1500";
    FileRun run("configure terminal\n" + long_line + "\nhostname ok\n", 0, 64);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.output, "\ncfg:2: Line too long\n\n");
    EXPECT_EQ(run.prompt, "ok(config)#");
    // The line that fits exactly runs.
    std::string fits = "hostname " + std::string(52, 'y');  // 61 = 64 - 3
    FileRun exact("configure terminal\n" + fits + "\n", 0, 64);
    EXPECT_EQ(exact.failed, 0);
}

TEST(CommandFileLimits, TheEditorsLineMaxAlsoBoundsALine) {
    RouterSession r;
    r.ed.line_max = 10;
    std::string text = "show version\nshow mode\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_EQ(parser_session_run_file(&r.session, stream, nullptr, 0), 1);
    fclose(stream);
    EXPECT_EQ(r.io.take(), "-:1: Line too long\n\nmode exec\n");
}

// A stop asked for with no file running is not kept for the next file.
TEST(CommandFileStop, OutsideAFileItChangesNothing) {
    RouterSession r;
    parser_session_stop_file(&r.session);
    EXPECT_EQ(r.parse("exit"), PARSER_SUCCESS);
    std::string text = "show mode\nshow mode\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_EQ(parser_session_run_file(&r.session, stream, "cfg", 0), 0);
    fclose(stream);
    EXPECT_EQ(r.io.take(), "\n\nmode exec\n\nmode exec\n");
}

TEST(CommandFileLimits, NoMemoryForTheLineRunsNothing) {
    RouterSession r;
    std::string text = "configure terminal\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    {
        alloc_fail::Plan plan(alloc_fail::Plan::kAll);
        EXPECT_EQ(parser_session_run_file(&r.session, stream, "cfg", 0), -1);
    }
    fclose(stream);
    EXPECT_EQ(r.io.take(),
              "XXX Little memory remains.  Command file not run.\n");
    EXPECT_EQ(r.mode(), "exec");
}

}  // namespace
