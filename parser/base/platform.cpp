// What every layer shares of the platform's care: line text wiped before
// its memory goes back to the heap, and writes that a signal neither cuts
// short nor loses.  Everything here is async-signal-safe but the
// allocating calls (base_grow_wiped, base_format).
// May call: libc only.

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "base/base_private.h"

void base_free_wiped(void *block, size_t size) {
    if (block == nullptr)
        return;
    base_wipe(block, size);
    free(block);
}

void base_free_text(char *text) {
    if (text != nullptr)
        base_free_wiped(text, strlen(text));
}

// realloc would leave the old block unwiped wherever it moves the text.
void *base_grow_wiped(void *block, size_t used, size_t size) {
    void *grown = malloc(size);
    if (grown == nullptr)
        return nullptr;
    if (block != nullptr)
        memcpy(grown, block, used);
    base_free_wiped(block, used);
    return grown;
}

int base_write_all(int fd, const void *data, size_t size) {
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = base_restarting([&] { return write(fd, next, size); });
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        next += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int base_set_tty(int fd, const struct termios *attrs) {
    return base_restarting([&] { return tcsetattr(fd, TCSANOW, attrs); });
}

void base_format(BaseText *out, const char *format, va_list args) {
    va_list again;
    va_copy(again, args);
    out->text = out->small;
    out->length = vsnprintf(out->small, sizeof out->small, format, args);
    if (out->length >= static_cast<int>(sizeof out->small)) {
        size_t size = static_cast<size_t>(out->length) + 1;
        auto *text = static_cast<char *>(malloc(size));
        if (text != nullptr) {
            vsnprintf(text, size, format, again);
            out->text = text;
        } else {
            out->length = static_cast<int>(sizeof out->small) - 1;
        }
    }
    va_end(again);
}

void base_release(BaseText *out) {
    if (out->text != out->small)
        base_free_wiped(out->text, static_cast<size_t>(out->length));
    out->text = out->small;
}
