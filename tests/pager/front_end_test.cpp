// The front end's hook record as a client of the seam fills it: keys from
// its own reader, the pager's key hooks and action, and an output sink.
// The sink must get every byte the terminal would have got (the prompt,
// the echo, help listings, messages and the command's filtered output),
// and nothing may reach the terminal past it.

#include <gtest/gtest.h>
#include <unistd.h>

#include "pager/pager_support.h"

namespace {

// The test client: the keys it hands out and the bytes its sink took.
struct Client {
    std::string keys;
    size_t next = 0;
    std::string sunk;
    int writes = 0;
    parser_pager_t *pager = nullptr;
};

int client_key(void *arg) {
    auto *client = static_cast<Client *>(arg);
    if (client->next >= client->keys.size())
        return -1;
    return static_cast<unsigned char>(client->keys[client->next++]);
}

int client_parse(const char *line, parser_config_t *context, void *arg) {
    return pager_parse_command_line(line, context,
                                    static_cast<Client *>(arg)->pager);
}

int client_write(void *arg, const char *bytes, size_t count) {
    auto *client = static_cast<Client *>(arg);
    client->sunk.append(bytes, count);
    client->writes++;
    return static_cast<int>(count);
}

// Standard output at a pipe, so that a byte past the sink shows.
class StdoutPipe {
public:
    StdoutPipe() {
        fflush(stdout);
        EXPECT_EQ(pipe(fds_), 0);
        saved_ = dup(1);
        dup2(fds_[1], 1);
    }
    ~StdoutPipe() { restore(); }
    // What reached standard output.
    std::string take() {
        restore();
        std::string got;
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<size_t>(n));
        close(fds_[0]);
        fds_[0] = -1;
        return got;
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        close(fds_[1]);
        saved_ = -1;
    }
    int fds_[2] = {-1, -1};
    int saved_ = -1;
};

// A pager that never stops at --More-- (which reads no client key), its
// command context and an editor record.
struct Bench : pagertest::EditorRecord {
    Bench() : pager(parser_pager_create()) {
        context.ctx.tree = &pagertest::kTree;
        parser_pager_set_terminal(pager, 1);
        parser_pager_set_length(pager, 0);
    }
    ~Bench() { parser_pager_destroy(pager); }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;
    test::Context context;
    parser_pager_t *pager;
};

// The line read through the pager's own front end, its output caught by
// the I/O vector: what the terminal gets.
std::string through_vector(const std::string &keys, int *status) {
    Bench bench;
    test::IoCapture io;
    io.feed(keys);
    *status = parser_pager_read_and_parse(bench.pager, &bench.context.ctx,
                                          &bench.editor);
    return io.take();
}

class Sink : public testing::TestWithParam<const char *> {};

TEST_P(Sink, GetsEveryByteOfTheLineAndItsPrompt) {
    const std::string keys = GetParam();
    int vector_status = 0;
    const std::string terminal = through_vector(keys, &vector_status);

    Bench bench;
    Client client;
    client.keys = keys;
    client.pager = bench.pager;
    const BaseSink sink{client_write, &client, nullptr};
    EditorFrontEnd hooks{};
    hooks.arg = &client;
    hooks.read_key = client_key;
    hooks.keys_arg = bench.pager;
    hooks.key_tree = pager_key_tree;
    hooks.more_help = pager_more_help;
    hooks.parse = client_parse;
    hooks.sink = &sink;
    StdoutPipe out;
    int status = editor_run_front_end(&hooks, &bench.context.ctx, &bench.editor,
                                      nullptr);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(status, vector_status);
    EXPECT_EQ(client.next, keys.size());
    EXPECT_EQ(client.sunk, terminal);
    EXPECT_EQ(client.sunk.compare(0, 2, "> "), 0) << client.sunk;
    EXPECT_GT(client.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Sink,
    testing::Values("lines 3\r",               // output and the newline
                    "lines 12 | include 1\r",  // filtered output
                    "lines 3 ?\r",             // help with "|"
                    "lines 12 | ?\r",          // the filters' help
                    "lines 12 | inc\t1\r",     // completion after "|"
                    "lines x\r",               // a message with its caret
                    "lines 3 | include (\r",   // a refused expression
                    "say \"a | b\"\r"));       // no filters in quotes

// After the line the sink is out of the way: the process's output goes to
// the terminal again.
TEST(SinkScope, EndsWithTheLine) {
    Bench bench;
    Client client;
    client.keys = "lines 1\r";
    client.pager = bench.pager;
    const BaseSink sink{client_write, &client, nullptr};
    EditorFrontEnd hooks{};
    hooks.arg = &client;
    hooks.read_key = client_key;
    hooks.parse = client_parse;
    hooks.sink = &sink;
    StdoutPipe out;
    editor_run_front_end(&hooks, &bench.context.ctx, &bench.editor, nullptr);
    parser_printf("after\n");
    parser_putchar('!');
    EXPECT_EQ(out.take(), "after\n!");
    EXPECT_EQ(client.sunk.find("after"), std::string::npos);
}

}  // namespace
