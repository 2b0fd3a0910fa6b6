// Test support: captures the library's output and feeds its input through
// the I/O vector, the way any client terminal would.
#ifndef CLIPARSE_TESTS_SUPPORT_H
#define CLIPARSE_TESTS_SUPPORT_H

#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cliparse.h"

namespace test {

// Puts a descriptor on standard input for the lifetime of the object.
class StdinFrom {
public:
    explicit StdinFrom(int fd) : saved_(dup(0)) { dup2(fd, 0); }
    ~StdinFrom() {
        dup2(saved_, 0);
        close(saved_);
    }
    StdinFrom(const StdinFrom &) = delete;
    StdinFrom &operator=(const StdinFrom &) = delete;

private:
    int saved_;
};

// Installs hooks for the lifetime of the object: every character and
// formatted text the library writes lands in output(); input() is served
// character by character, then end of input (-1).
class IoCapture {
public:
    IoCapture() {
        out().clear();
        in().clear();
        pos() = 0;
        parser_io_vector_t v = {&get, &put, &vprint};
        parser_io_vector_set(&v);
    }
    ~IoCapture() { parser_io_vector_set(nullptr); }
    IoCapture(const IoCapture &) = delete;
    IoCapture &operator=(const IoCapture &) = delete;

    // Everything written since the last take().
    std::string take() {
        std::string s = out();
        out().clear();
        return s;
    }
    const std::string &output() const { return out(); }
    void feed(const std::string &chars) { in() += chars; }

private:
    static std::string &out() {
        static std::string s;
        return s;
    }
    static std::string &in() {
        static std::string s;
        return s;
    }
    static size_t &pos() {
        static size_t p;
        return p;
    }
    static int get() {
        if (pos() >= in().size())
            return -1;
        return static_cast<unsigned char>(in()[pos()++]);
    }
    static int put(int c) {
        out() += static_cast<char>(c);
        return c & 0xff;
    }
    static int vprint(const char *format, va_list args) {
        va_list copy;
        va_copy(copy, args);
        int n = vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            std::vector<char> buf(static_cast<size_t>(n) + 1);
            vsnprintf(buf.data(), buf.size(), format, args);
            out().append(buf.data(), static_cast<size_t>(n));
        }
        return n;
    }
};

// A parse context with its own line buffer.
struct Context {
    explicit Context(uint32_t size = 512) : storage(size) {
        parser_init_config(&ctx);
        ctx.buffer = storage.data();
        ctx.buffer_size = size;
        ctx.level = 0;
    }
    // Generated subtrees left by match-only parses go with the context.
    ~Context() { parser_cleanup_dyn_subtree_memory(nullptr, &ctx); }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    std::vector<std::string> words() const {
        std::vector<std::string> w;
        for (int i = 0; i < ctx.word_count; i++)
            w.emplace_back(ctx.words[i]);
        return w;
    }
    std::vector<char> storage;
    parser_config_t ctx{};
};

}  // namespace test

#endif  // CLIPARSE_TESTS_SUPPORT_H
