// The line editor's internal primitives, shared by the editor's files and
// reached by its tests; nothing here is exported.  The editor may call
// help, the engine and the output services below it.
#ifndef CLIPARSE_EDITOR_PRIVATE_H
#define CLIPARSE_EDITOR_PRIVATE_H

#include <signal.h>
#include <string.h>

#include "cliparse.h"
#include "help/help_private.h"

// Display and editing primitives: each keeps the row on the screen equal
// to the visible part of the line, with the terminal's cursor at
// cursor_col.
int editor_pos_visible(int pos, const editor_config_t *editor);
int editor_scroll_needed(int pos, const editor_config_t *editor);
void editor_move_to(int pos, editor_config_t *editor);
void editor_insert_char(int c, editor_config_t *editor);
// Puts count bytes into the line at the cursor, the cursor after them (the
// caller has checked the room and redraws); the quote flag follows.
void editor_put_in_line(const char *bytes, int count, editor_config_t *editor);
void editor_erase_before(int count, editor_config_t *editor);
void editor_delete_under_cursor(editor_config_t *editor);

// The end, home, back, forward and redraw keys.
void editor_motion_key(int c, parser_config_t *context,
                       editor_config_t *editor);

// The delete, erase, word-erase, kill-to-end and kill keys.
void editor_delete_key(int c, parser_config_t *context,
                       editor_config_t *editor);

// The completion keys (flag 0 or 1; redraw 0 at Enter) and the help key.
void editor_complete_key(parser_config_t *context, editor_config_t *editor,
                         int flag, int redraw);
void editor_help_key(parser_config_t *context, editor_config_t *editor,
                     HelpMoreFn more, void *arg);

// Error hook of the read-and-parse front ends: marks the failing word.
void editor_show_error_caret(parser_config_t *context);

// The one read-and-parse front end and its seam: what a layer above the
// editor (the pager, a session) plugs in.  A null hook leaves the editor's
// own behaviour, so the all-null record is editor_read_and_parse's.
using EditorParseFn = int (*)(const char *line, parser_config_t *context,
                              void *arg);
struct EditorFrontEnd {
    void *arg;  // of read_key, parse and after: the layer's record
    // The next key (null: parser_getchar).
    int (*read_key)(void *arg);
    void *keys_arg;  // of key_tree and more_help: the pager's record
    // The grammar the help, completion and Enter keys parse the line so
    // far with (null, or a null answer: the context's), for that key only.
    const parser_tree_t *(*key_tree)(void *arg, const editor_config_t *editor);
    // After the help key's listing of a level, before it is shown: more
    // lines for it (context->editor is the editor).
    HelpMoreFn more_help;
    // The action: the line remembered, then parsed with parse (null:
    // parser_parse_string) unless the completion at Enter reported an
    // error; a parse that fails is reported.
    EditorParseFn parse;
    // After each line ends, parsed or not.
    void (*after)(void *arg);
    // The output sink while a line is read and parsed (null: the terminal).
    const BaseSink *sink;
};
// The all-null record: the editor's own front end (in .bss, so it costs
// no text; nothing writes it).
extern EditorFrontEnd editor_own_hooks;
// Reads and parses one line: synchronously (new_line null; a parsed line
// is logged) or one key a call as editor_readline_async reads (0 until
// the line ends).
int editor_run_front_end(const EditorFrontEnd *hooks, parser_config_t *context,
                         editor_config_t *editor, int *new_line);
// editor_readline and editor_readline_async with the hooks' keys and
// grammar.
char *editor_read_line(parser_config_t *context, editor_config_t *editor,
                       const EditorFrontEnd *hooks);
char *editor_read_key(parser_config_t *context, editor_config_t *editor,
                      const EditorFrontEnd *hooks, int *new_line);

// Resets the line fields for a new line (writes nothing), the screen
// sizes brought into range first.
void editor_start_line(editor_config_t *editor);

// Brings screen_width into editor_min_width..65535, screen_height into
// 1..65535 and scroll_step into 0..screen_width: the one check of the
// sizes, at the start of every read, which every size (the screen query's
// or the client's) passes before the display uses it.
void editor_clamp_geometry(editor_config_t *editor);

// The quote and parenthesis flags, recomputed from the text of the line.
void editor_recompute_flags(editor_config_t *editor);

// History: making the list and the two history keys.
void editor_history_create(editor_config_t *editor);
void editor_history_key(int c, parser_config_t *context,
                        editor_config_t *editor);

// The narrowest row: "...", a column of text and "..." with the two
// columns the row leaves free.  Narrower screens count as this wide.
constexpr int32_t editor_min_width = 9;

// The prompt as the row shows it: the client's, or none on a screen too
// narrow for it beside the markers and a column of text (the line is then
// edited from column 0).
const char *editor_shown_prompt(const editor_config_t *editor);

// The columns of the shown prompt (0 without one).
int editor_prompt_length(const editor_config_t *editor);

// The quote flag from the text of the line: set when the line ends inside
// quotes as the tokenizer reads them (engine_quote_step); there '?' and
// TAB are ordinary characters.
void editor_recompute_quotes(editor_config_t *editor);

// Moves the cursor to target: with backspaces or by rewriting the
// characters passed over, or by a redraw when the step would leave the
// comfortable part of the row.
void editor_step_cursor_to(int target, editor_config_t *editor);

// A typed character compared with a key field; a key of 0 is off.
inline bool editor_key_is(int c, int8_t key) {
    return key != 0 && static_cast<int8_t>(c) == key;
}

// Per-editor state of the options (editor_set_options): a library-owned
// record whose first member is the history list header, so the record is
// found from editor->history (by the header's name, which points at this
// record's own name text) and freed with the history.  No record means
// every option off.
struct EditorSide {
    list_t history;
    unsigned options;
    volatile sig_atomic_t resize_pending;  // set by editor_window_changed
    bool line_active;                      // between start and end of a line
    uint8_t seq_state;                     // escape sequence being read
    uint8_t seq_len;
    char seq[8];
    uint8_t utf8_len;  // bytes of a multi-byte character read so far
    uint8_t utf8_need;
    char utf8[4];
    int (*suspend_hook)(void *arg);
    void *suspend_arg;
};

EditorSide *editor_side(const editor_config_t *editor);

inline bool editor_option(const editor_config_t *editor, unsigned option) {
    const EditorSide *side = editor_side(editor);
    return side != nullptr && (side->options & option) != 0;
}

// EDITOR_OPT_ROUTER_HELP for the listings made while it lives (a key's,
// the report of a failed line): on when the editor has it, an outer one
// kept on, and as it was afterwards.
class EditorRouterHelp {
public:
    explicit EditorRouterHelp(const editor_config_t *editor);  // options.cpp
    ~EditorRouterHelp() { base_router_help = outer_; }
    EditorRouterHelp(const EditorRouterHelp &) = delete;
    EditorRouterHelp &operator=(const EditorRouterHelp &) = delete;

private:
    bool outer_;
};

inline bool editor_utf8(const editor_config_t *editor) {
    return editor_option(editor, EDITOR_OPT_UTF8);
}

// Escape sequences (EDITOR_OPT_KEYS).  kEditorSeqPass: the character is no part
// of a sequence; kEditorSeqPending: more must come; kEditorSeqDone: the
// sequence is handled, and *key is the key field's value to dispatch (0 for
// none).
enum { kEditorSeqPass, kEditorSeqPending, kEditorSeqDone };
int editor_feed_sequence(int c, editor_config_t *editor, int *key);

// UTF-8 (EDITOR_OPT_UTF8): the same answers; kEditorSeqDone once a whole
// character was inserted or an invalid sequence dropped with the bell.
int editor_feed_utf8(int c, editor_config_t *editor);
void editor_insert_bytes(const char *bytes, int count, editor_config_t *editor);
void editor_utf8_redraw(editor_config_t *editor);
int editor_next_char(const editor_config_t *editor, int pos);
int editor_prev_char(const editor_config_t *editor, int pos);
// Display columns of line[from, to).
int editor_columns(const editor_config_t *editor, int from, int to);
// Display columns of a text (bytes as columns without the UTF-8 option).
int editor_text_columns(const editor_config_t *editor, const char *text);

// The raw mode of one read (a line, a secret): saved, raw and restored
// around it, unless raw mode is in force already (a session's): the read
// then leaves the saved state, which is what the end gives back, alone.
inline bool editor_begin_raw_read(editor_config_t *editor) {
    bool outermost = !base_tty_raw_in_force();
    if (outermost)
        editor_save_tty_state(editor);
    editor_set_tty_raw(editor);
    return outermost;
}
inline void editor_end_raw_read(editor_config_t *editor, bool outermost) {
    if (outermost)
        editor_restore_tty_state(editor);
}

// Before a key: a window change noted by a signal handler is applied.
void editor_apply_resize(editor_config_t *editor);

#endif  // CLIPARSE_EDITOR_PRIVATE_H
