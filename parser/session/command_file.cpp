// Command files: a stream of command lines run as a session would run
// them, each failure reported with its place.
// May call: the session's line parse, the pager, the engine's driver and
// the output services.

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

thread_local Place *current_place;

// Every message of a failing line begins with its place, on a line of its
// own.
void start_message() {
    if (current_place->echo_open)
        parser_putchar('\n');
    current_place->echo_open = false;
    parser_printf("%s:%d: ", current_place->name, current_place->line);
}

void print_place(parser_config_t *context) {
    start_message();
    context->error_hook_done = 1;
}

// Reads one line into buffer (at most limit characters, the rest of a
// longer line is read and dropped); false at the end of the stream.
bool read_line(FILE *stream, char *buffer, size_t limit, bool *too_long) {
    size_t length = 0;
    int c = 0;
    *too_long = false;
    while ((c = getc(stream)) != EOF && c != '\n') {
        if (length < limit)
            buffer[length++] = static_cast<char>(c);
        else
            *too_long = true;
    }
    if (length > 0 && buffer[length - 1] == '\r')
        length--;
    buffer[length] = '\0';
    return c != EOF || length > 0 || *too_long;
}

// Blank lines and comments ('!' or '#' after optional blanks) are skipped.
bool is_comment_or_blank(const char *line) {
    line += strspn(line, " \t");
    return *line == '\0' || *line == '!' || *line == '#';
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

// "NAME:LINE: text at 'word'", the text without its full stop.
void report_failure(const parser_config_t *context, int status) {
    const char *text = text_or_empty(context->error_text);
    if (status == PARSER_RESULT_ERROR && strcmp(text, "Unspecified Error") == 0)
        text = "Invalid value";
    int length = static_cast<int>(strlen(text));
    if (length > 0 && text[length - 1] == '.')
        length--;
    if (context->error_hook_done == 0)
        start_message();
    else
        parser_printf("%s:%d: ", current_place->name, current_place->line);
    parser_printf("%.*s at '%s'\n", length, text, text_or_empty(context->word));
}

// Runs one line that is no comment; true when it succeeded.  An echoed
// line is ended by the newline of the command's end of line, as a typed
// one is, or by the failure's message.
bool run_line(parser_session_t *session, const char *line, int flags,
              Place *place) {
    place->echo_open = (flags & PARSER_RUN_ECHO) != 0;
    if (place->echo_open)
        parser_printf("%s%s", session->prompt, line);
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
    bool too_long = false;
    while (!place.stop && read_line(stream, line, limit, &too_long)) {
        place.line++;
        if (too_long) {
            parser_printf("%s:%d: Line too long\n", place.name, place.line);
        } else if (is_comment_or_blank(line) ||
                   run_line(session, line, flags, &place)) {
            continue;
        }
        failed++;
        if ((flags & PARSER_RUN_STOP_AT_ERROR) != 0)
            break;
    }
    current_place = place.outer;
    context->error_hook = hook;
    free(line);
    return failed;
}

void parser_session_stop_file(parser_session_t *session) {
    if (current_place != nullptr && current_place->session == session)
        current_place->stop = true;
}
