// Command files: a stream of command lines run as a session would run
// them, each failure reported with its place.
// May call: the session's line parse, the pager, the engine's driver and
// the output services.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "pager/pager_private.h"
#include "session/session_private.h"

namespace {

// Where the line being run comes from, for the error hook; the runs of
// one thread nest (an action may run a file), innermost first.
struct Place {
    const char *name;
    int line;
    bool echo_open;  // an echoed line still waits for its newline
    bool stop;       // parser_session_stop_file: no line after this one
    parser_session_t *session;
    Place *outer;
};

// Initial-exec: no call into the dynamic loader to reach it.
thread_local Place *current_place __attribute__((tls_model("initial-exec")));

// "NAME:LINE: ", the name as outside text.
void print_place_of(const Place &place) {
    parser_printf("%s:%d: ", BaseQuotedText(place.name).c_str(), place.line);
}

// Every message of a failing line begins with its place, on a line of its
// own.
void start_message() {
    if (current_place->echo_open)
        parser_putchar('\n');
    current_place->echo_open = false;
    print_place_of(*current_place);
}

void print_place(parser_config_t *context) {
    start_message();
    context->error_hook_done = 1;
}

// What reading a line gave.  A line that is too long or holds a NUL (the
// text would end there, the rest unseen) is not run; a read that fails
// ends the file, and the part of a line read before it is not run either.
enum class Read { kLine, kEnd, kTooLong, kNul, kError };

// The next character; a read that a signal interrupted is tried again: it
// is neither the end of the stream nor an error.
int next_char(FILE *stream) {
    for (;;) {
        int c = getc(stream);
        if (c != EOF || ferror(stream) == 0 || errno != EINTR)
            return c;
        clearerr(stream);
    }
}

// Reads one line into buffer (at most limit characters, the rest of a
// longer line is read and dropped).
Read read_line(FILE *stream, char *buffer, size_t limit) {
    size_t length = 0;
    int c = 0;
    bool too_long = false;
    bool nul = false;
    while ((c = next_char(stream)) != EOF && c != '\n') {
        nul = nul || c == '\0';
        if (length < limit)
            buffer[length++] = static_cast<char>(c);
        else
            too_long = true;
    }
    if (c == EOF && ferror(stream) != 0)
        return Read::kError;
    if (length > 0 && buffer[length - 1] == '\r')
        length--;
    buffer[length] = '\0';
    if (c == EOF && length == 0 && !too_long)
        return Read::kEnd;
    if (too_long)
        return Read::kTooLong;
    return nul ? Read::kNul : Read::kLine;
}

// The longest line that is run: what the context's buffer holds (a line
// needs its length and three bytes) and what the editor would take.
size_t line_limit(const parser_session_t *session) {
    uint32_t size = session->context->buffer_size;
    size_t limit = size > 3 ? size - 3 : 0;
    const editor_config_t *editor = session->editor;
    if (editor != nullptr && editor->line_max >= 0 &&
        static_cast<size_t>(editor->line_max) < limit)
        limit = static_cast<size_t>(editor->line_max);
    return limit;
}

// "NAME:LINE: text at 'word'", the text without its full stop.  Output
// filters that failed have shown their message, with its place: nothing
// more.
void report_failure(const parser_config_t *context, int status) {
    const char *text = base_text_or_empty(context->error_text);
    if (text == pager_filters_refused)
        return;
    if (status == PARSER_RESULT_ERROR && strcmp(text, "Unspecified Error") == 0)
        text = "Invalid value";
    BaseQuotedText quoted(text);
    int length = static_cast<int>(strlen(quoted.c_str()));
    if (length > 0 && quoted.c_str()[length - 1] == '.')
        length--;
    if (context->error_hook_done == 0)
        start_message();
    else
        print_place_of(*current_place);
    parser_printf("%.*s at '%s'\n", length, quoted.c_str(),
                  BaseQuotedText(context->word).c_str());
}

// A line refused before it is parsed, or the read that failed; true when
// the file goes on.
bool report_unread(const Place &place, Read read, int read_errno) {
    const char *reason = read == Read::kTooLong ? "Line too long"
                         : read == Read::kNul   ? "Null character in line"
                                                : "Read error";
    const char *why = read == Read::kError && read_errno != 0
                          ? strerror(read_errno)
                          : nullptr;
    parser_printf("%s:%d: %s%s%s\n", BaseQuotedText(place.name).c_str(),
                  place.line, reason, why != nullptr ? ": " : "",
                  base_text_or_empty(why));
    return read != Read::kError;
}

// Runs one line that is no comment; true when it succeeded.  An echoed
// line is ended by the newline of the command's end of line, as a typed
// one is, or by the failure's message.
bool run_line(parser_session_t *session, const char *line, int flags,
              Place *place) {
    place->echo_open = (flags & PARSER_RUN_ECHO) != 0;
    if (place->echo_open)
        parser_printf("%s%s", session->prompt, BaseQuotedText(line).c_str());
    // With a pager, a line may carry output filters.
    int status =
        session->pager != nullptr
            ? pager_parse_command_line(line, session->context, session->pager)
            : parser_session_parse_line(session, line);
    if (status != PARSER_SUCCESS)
        report_failure(session->context, status);
    place->echo_open = false;
    return status == PARSER_SUCCESS;
}

}  // namespace

int parser_session_run_file(parser_session_t *session, FILE *stream,
                            const char *name, int flags) {
    SessionScope scope(session);
    size_t limit = line_limit(session);
    char *line = static_cast<char *>(malloc(limit + 1));
    if (line == nullptr) {
        parser_printf("XXX Little memory remains.  Command file not run.\n");
        return -1;
    }
    parser_config_t *context = session->context;
    void (*hook)(parser_config_t *) = context->error_hook;
    context->error_hook = print_place;
    Place place = {
        name != nullptr ? name : "-", 0, false, false, session, current_place};
    current_place = &place;
    int failed = 0;
    bool goes_on = true;
    while (goes_on && !place.stop) {
        errno = 0;
        Read read = read_line(stream, line, limit);
        int read_errno = errno;
        if (read == Read::kEnd)
            break;
        place.line++;
        if (read != Read::kLine) {
            goes_on = report_unread(place, read, read_errno);
        } else if (session_comment_or_blank(line) ||
                   run_line(session, line, flags, &place)) {
            continue;
        }
        failed++;
        if ((flags & PARSER_RUN_STOP_AT_ERROR) != 0)
            break;
    }
    current_place = place.outer;
    context->error_hook = hook;
    // The lines may have held a secret (enable secret WORD).
    base_free_wiped(line, limit + 1);
    return failed;
}

void parser_session_stop_file(parser_session_t *session) {
    if (current_place != nullptr && current_place->session == session)
        current_place->stop = true;
}
