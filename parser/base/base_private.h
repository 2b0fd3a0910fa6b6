// Output services and platform: what every layer above may use.  Nothing
// here is exported; this header includes only the public one.
#ifndef CLIPARSE_BASE_PRIVATE_H
#define CLIPARSE_BASE_PRIVATE_H

#include <stdio.h>
#include <termios.h>

#include "cliparse.h"

// A trace line prints when parser_debug_level is at least its threshold.
inline bool parser_trace(int threshold) {
    return parser_debug_level >= threshold;
}

// Sends an accepted console line to the system log: by syslog(3), or by
// the non-blocking sender when the client turned it on.
void parser_log_console_line(const char *line);

// Test seam: the socket the non-blocking sender writes to (null: /dev/log).
void parser_log_set_socket_path(const char *path);

// Signals (editor_catch_signals): the raw attributes applied are noted
// (null once the terminal is restored) so that a continued process gets
// them back; a continue is noted once for the read loops to redraw; and a
// read of the stream that a caught signal interrupted is told from the end
// of input.
void tty_note_raw(const struct termios *applied);
bool tty_take_resumed();
bool tty_read_interrupted(FILE *stream);
// Waits for input on the stream's descriptor when the stream holds none;
// true when a continue came first (or interrupted the wait).
bool tty_continued_before_input(FILE *stream);

// The text, or the empty text for null (messages print no "(null)").
inline const char *text_or_empty(const char *text) {
    return text != nullptr ? text : "";
}

// True when the sticky output error says the output is gone for good (a
// closed pipe or socket, a closed descriptor): the editor then ends its
// read as at the end of input.
bool base_output_closed();

#endif  // CLIPARSE_BASE_PRIVATE_H
