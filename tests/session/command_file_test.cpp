// Command files: comments and blank lines skipped, modes followed, each
// failure reported with its place and word, over-long lines refused, and
// the count of failed lines returned.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "alloc_fail.h"
#include "cliparse.h"
#include "session_support.h"

namespace {

using test::RouterSession;

// Runs text as the command file `name` in the session: its failed lines.
int run_text(RouterSession &r, const std::string &text,
             const char *name = "cfg", int flags = 0) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    int failed = parser_session_run_file(&r.session, stream, name, flags);
    fclose(stream);
    return failed;
}

// Runs text as the command file "cfg" (or name) through a fresh router
// session.
struct FileRun {
    explicit FileRun(const std::string &text, int flags,
                     uint32_t buffer_size = 512, const char *name = "cfg") {
        RouterSession r;
        r.c.ctx.buffer_size = buffer_size;
        failed = run_text(r, text, name, flags);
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
                 "router#"},
        // A line's words are outside text: the messages and the echo show
        // their control bytes escaped, so the file cannot steer the
        // operator's terminal.
        FileCase{"ControlBytesInTheFailingWord", "bogus\x1b]0;owned\x07 x\n", 0,
                 1, "cfg:1: Syntax error at 'bogus\\x1b]0;owned\\x07'\n",
                 "router#"},
        FileCase{"ControlBytesInAnEchoedLine", "show \x1b[2J\x1b[H\x7f\n",
                 PARSER_RUN_ECHO, 1,
                 "router#show \\x1b[2J\\x1b[H\\x7f\n"
                 "cfg:1: Syntax error at '\\x1b[2J\\x1b[H\\x7f'\n",
                 "router#"},
        // A carriage return that would end the line early: the line runs
        // nothing (the host name stays) and is one failure.
        FileCase{"CarriageReturnInsideALine",
                 "configure terminal\nhostname changed \r junk\n", 0, 1,
                 "\ncfg:2: Carriage return inside line at '\\x0d'\n",
                 "router(config)#"},
        FileCase{"CarriageReturnStartingAWord",
                 "configure terminal\nhostname \rchanged\n", 0, 1,
                 "\ncfg:2: Carriage return inside line at '\\x0dchanged'\n",
                 "router(config)#"}),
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
    EXPECT_EQ(run_text(r, "show version\nshow mode\n", nullptr), 1);
    EXPECT_EQ(r.io.take(), "-:1: Line too long\n\nmode exec\n");
}

// A NUL would end the line's text there, the rest unseen: the line is
// refused whole, with its place, and the file goes on.
TEST(CommandFileLines, ALineHoldingANulIsReportedAndNeverRun) {
    const char raw[] = "configure terminal\nhostname ab\0cd\nshow mode\n";
    std::string text(raw, sizeof raw - 1);
    FileRun run(text, 0);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(run.output, "\ncfg:2: Null character in line\n\nmode exec\n");
    EXPECT_EQ(run.prompt, "router(config)#");
}

// The file's name is outside text too.
TEST(CommandFileLines, TheNameInThePlaceIsShownEscaped) {
    FileRun run("bogus\n", 0, 512,
                "c\x1b]0;x\x07"
                "fg");
    EXPECT_EQ(run.output, "c\\x1b]0;x\\x07fg:1: Syntax error at 'bogus'\n");
}

// Reading fails: the failure is reported with the place of the line being
// read, counted, and ends the file; the part of a line read before it is
// not run.
TEST(CommandFileReads, ADirectoryIsAReadErrorNotAnEmptyFile) {
    RouterSession r;
    FILE *stream = fopen("/", "r");
    ASSERT_NE(stream, nullptr) << "the platform opens no directory as a file";
    EXPECT_EQ(parser_session_run_file(&r.session, stream, "/", 0), 1);
    fclose(stream);
    EXPECT_EQ(r.io.take(),
              std::string("/:1: Read error: ") + strerror(EISDIR) + "\n");
}

// A real I/O error in the middle of a line: /proc/self/mem read across the
// end of a mapping fails with EIO where the next page is unmapped.  The
// file holds "show mode", then "show version" cut by the missing page.
TEST(CommandFileReads, AnInputErrorMidwayStopsTheFileAndRunsNoPart) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char *base = static_cast<char *>(map);
    ASSERT_EQ(munmap(base + page, page), 0);
    const char text[] = "show mode\nshow ver";
    char *start = base + page - (sizeof text - 1);
    memcpy(start, text, sizeof text - 1);
    FILE *stream = fopen("/proc/self/mem", "r");
    if (stream == nullptr) {
        munmap(base, page);
        GTEST_SKIP() << "/proc/self/mem cannot be read here";
    }
    ASSERT_EQ(fseeko(stream, reinterpret_cast<off_t>(start), SEEK_SET), 0);
    RouterSession r;
    EXPECT_EQ(parser_session_run_file(&r.session, stream, "mem", 0), 1);
    fclose(stream);
    munmap(base, page);
    EXPECT_EQ(r.io.take(), std::string("\nmode exec\nmem:2: Read error: ") +
                               strerror(EIO) + "\n");
}

// A read that a signal interrupted is tried again: neither the end of the
// file nor an error.  The stream's own read function says EINTR first.
ssize_t interrupted_once(void *cookie, char *buffer, size_t size) {
    auto *left = static_cast<std::string *>(cookie);
    static bool interrupted = false;
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
        return -1;
    }
    size_t n = std::min(size, left->size());
    memcpy(buffer, left->data(), n);
    left->erase(0, n);
    return static_cast<ssize_t>(n);
}

TEST(CommandFileReads, AnInterruptedReadIsTriedAgain) {
    std::string left = "show mode\nshow version\n";
    cookie_io_functions_t io = {interrupted_once, nullptr, nullptr, nullptr};
    FILE *stream = fopencookie(&left, "r", io);
    ASSERT_NE(stream, nullptr);
    RouterSession r;
    EXPECT_EQ(parser_session_run_file(&r.session, stream, "cfg", 0), 0);
    fclose(stream);
    EXPECT_EQ(r.io.take(), "\nmode exec\n\ncliparse router, version 1.0\n");
}

// The line buffer may have held a secret: it is wiped before it is freed.
TEST(CommandFileSecrets, TheLineBufferIsWipedBeforeItIsFreed) {
    RouterSession r;
    std::string text = "configure terminal\nenable secret S3cret-word\n";
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    unsigned freed = 0, holding = 0;
    {
        alloc_fail::FreeWatch watch("S3cret-word");
        parser_session_run_file(&r.session, stream, "cfg", 0);
        freed = watch.freed();
        holding = watch.holding();
    }
    fclose(stream);
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(holding, 0u);
}

// A stop asked for with no file running is not kept for the next file.
TEST(CommandFileStop, OutsideAFileItChangesNothing) {
    RouterSession r;
    parser_session_stop_file(&r.session);
    EXPECT_EQ(r.parse("exit"), PARSER_SUCCESS);
    EXPECT_EQ(run_text(r, "show mode\nshow mode\n"), 0);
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
