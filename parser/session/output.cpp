// A session's output queue: what the session writes to its descriptor is
// gathered and written in bursts, and a peer that does not read never
// blocks the process.  The queue is the thread's output sink while the
// session is current (parser_session_activate).
// May call: the output services and libc.

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cliparse.h"
#include "session/session_private.h"

namespace {

constexpr uint32_t kFirstSize = 1024;
constexpr char kNotice[] = "\n% Output discarded: the client is not reading\n";

// Writes what the descriptor takes now: 0 once the queue is empty, else -1
// with errno (EAGAIN: the rest waits).  A failed descriptor drops the
// queue, the error noted: that output is gone for good.
int drain(parser_session_t *session) {
    uint32_t done = 0;
    int rc = 0;
    uint32_t may =
        session->paging != 0 ? session->output_release : session->output_length;
    while (done < may) {
        ssize_t n =
            write(session->settings.tty_fd, session->output + done, may - done);
        if (n > 0)
            done += static_cast<uint32_t>(n);
        else if (n == 0 || errno != EINTR) {
            rc = -1;
            break;
        }
    }
    if (rc != 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        done = session->output_length;
        if (session->settings.output_error == 0)
            session->settings.output_error = errno;
    }
    session->output_length -= done;
    // done never passes the release point while paging.
    session->output_release -= session->paging != 0 ? done : 0;
    session->output_end -= session->paging != 0 ? done : 0;
    memmove(session->output, session->output + done, session->output_length);
    if (session->output_length == 0)
        parser_session_cleanup(session);
    return rc;
}

// Puts count bytes into the queue at `at` (its end, or a stop of the
// paged command's output, which then grows); false when memory is short.
bool insert(parser_session_t *session, uint32_t at, const char *text,
            uint32_t count) {
    uint32_t need = session->output_length + count;
    uint32_t size =
        session->output_size > 0 ? session->output_size : kFirstSize;
    while (size < need)
        size *= 2;
    if (size > session->output_size) {
        void *grown =
            base_grow_wiped(session->output, session->output_length, size);
        if (grown == nullptr)
            return false;
        session->output = static_cast<char *>(grown);
        session->output_size = size;
    }
    memmove(session->output + at + count, session->output + at,
            session->output_length - at);
    memcpy(session->output + at, text, count);
    session->output_length = need;
    session->output_end += at < session->output_end ? count : 0;
    return true;
}

// One byte at the queue's end, a newline as CR LF under
// PARSER_SESSION_CRLF.
bool put(parser_session_t *session, char c) {
    bool crlf =
        c == '\n' && (session->settings.flags & PARSER_SESSION_CRLF) != 0;
    return crlf ? insert(session, session->output_length, "\r\n", 2)
                : insert(session, session->output_length, &c, 1);
}

// The sink's write: each byte queued; a full queue is written first, and
// when the descriptor takes none of it the command's rest is dropped, the
// notice queued past the bound in its place.
int queue_write(void *, const char *bytes, size_t count) {
    parser_session_t *session = parser_session_current();
    uint32_t limit = session->settings.output_limit;
    bool room = true;
    bool crlf = (session->settings.flags & PARSER_SESSION_CRLF) != 0;
    for (size_t i = 0; i < count && room; i++) {
        // Counted as they would have been written.
        if (session->output_discarding != 0) {
            session->output_discarded += bytes[i] == '\n' && crlf ? 2 : 1;
            continue;
        }
        if (session->output_length >= limit && drain(session) != 0 &&
            errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (session->output_length < limit) {
            room = put(session, bytes[i]);
            continue;
        }
        session->output_discarding = 1;
        // Each command's notice goes past the bound, but not without end:
        // a peer that sends commands and never reads would grow the queue
        // a notice a command.
        bool note = session->output_length < 2 * limit;
        for (const char *c = kNotice; note && *c != '\0' && room; c++)
            room = put(session, *c);
        i--;
    }
    if (!room) {
        errno = ENOMEM;
        return -1;
    }
    return static_cast<int>(count);
}

// The next stop `lines` lines on from `at`, with --More-- there; past the
// command's end, paging ends.
void page_from(parser_session_t *session, uint32_t at, int lines) {
    while (at < session->output_end && lines > 0)
        lines -= session->output[at++] == '\n' ? 1 : 0;
    if (at >= session->output_end || !insert(session, at, "--More--", 8)) {
        session->paging = 0;
        return;
    }
    session->output_release = at + 8;
}

// Before a key is read, and as the session stops being current.
void auto_flush(void *) {
    parser_session_t *session = parser_session_current();
    if ((session->settings.flags & PARSER_SESSION_HOLD_OUTPUT) == 0)
        parser_session_flush(session);
}

const BaseSink queue_sink = {queue_write, nullptr, auto_flush};

}  // namespace

void session_output_switch(parser_session_t *from, parser_session_t *to) {
    if (from != nullptr && from != to && from->settings.tty_fd >= 0 &&
        (from->settings.flags & PARSER_SESSION_HOLD_OUTPUT) == 0)
        parser_session_flush(from);
    base_set_sink(to != nullptr && to->settings.tty_fd >= 0 ? &queue_sink
                                                            : nullptr);
}

int parser_session_flush(parser_session_t *session) {
    return session->output_length > 0 ? drain(session) : 0;
}

// What waits for a key at --More-- is not pending on the descriptor.
size_t parser_session_output_pending(const parser_session_t *session) {
    return session->paging != 0 ? session->output_release
                                : session->output_length;
}

size_t parser_session_output_discarded(const parser_session_t *session) {
    return session->output_discarded;
}

void parser_session_cleanup(parser_session_t *session) {
    base_free_wiped(session->output, session->output_size);
    session->output = nullptr;
    session->output_size = 0;
    session->output_length = 0;
    session->paging = 0;
}

void session_page_start(parser_session_t *session, uint32_t start) {
    session->output_end = session->output_length;
    page_from(session, start, session->paging);
}

// Space, Enter, q or ^C (the end of input too) at --More--; the bell for
// another key.  The --More-- is erased first.
void session_page_key(parser_session_t *session, int c) {
    uint32_t at = session->output_release;
    if (c == 0)
        return;
    bool quit = c == 'q' || c == 'Q' || c == 3 || c < 0;
    if (!quit && c != ' ' && c != '\r' && c != '\n') {
        if (insert(session, at, "\a", 1))
            session->output_release++;
        return;
    }
    if (!insert(session, at, "\r        \r", 10)) {
        session->paging = 0;
        return;
    }
    at += 10;
    if (quit) {
        memmove(session->output + at, session->output + session->output_end,
                session->output_length - session->output_end);
        session->output_length -= session->output_end - at;
        session->paging = 0;
        return;
    }
    page_from(session, at, c == ' ' ? session->paging : 1);
}
