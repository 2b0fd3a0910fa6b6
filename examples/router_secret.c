/*
 * router_secret.c - the demo shell's enable secret: only its salted SHA-512
 * crypt hash is kept, and the line that carries a secret leaves it nowhere
 * (the parser's trace, the history, the system log, the line buffers).
 */
#define _POSIX_C_SOURCE 200809L

#include <crypt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "router.h" /* the grammar, compiled from router.cli */
#include "router_state.h"

/* ------------------------------------------------------------------------
 * The hash
 * ------------------------------------------------------------------------ */

char enable_hash[128];

/* Compares without stopping at the first difference. */
static int same_secret(const char *a, const char *b) {
    size_t la = strlen(a), lb = strlen(b);
    unsigned diff = (unsigned)(la ^ lb);
    for (size_t i = 0; i < la && i < lb; i++)
        diff |= (unsigned)(a[i] ^ b[i]);
    return diff == 0;
}

/* A hash written back by show running-config: "$6$", then the crypt
 * alphabet (rounds=N included). */
static int valid_hash(const char *hash) {
    return strncmp(hash, "$6$", 3) == 0 && strlen(hash) < sizeof enable_hash &&
           strspn(hash, "$./=0123456789abcdefghijklmnopqrstuvwxyz"
                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ") == strlen(hash);
}

/* crypt(3) of the secret with `setting` (a hash or a fresh salt) into out;
 * the work area is wiped. */
static int hash_secret(const char *secret, const char *setting,
                       char out[128]) {
    struct crypt_data *data = calloc(1, sizeof *data);
    if (data == NULL)
        return -1;
    const char *hash = crypt_rn(secret, setting, data, (int)sizeof *data);
    int ok = hash != NULL && hash[0] != '*' &&
             strlen(hash) < sizeof enable_hash;
    if (ok)
        snprintf(out, 128, "%s", hash);
    editor_wipe(data, sizeof *data);
    free(data);
    return ok ? 0 : -1;
}

/* ------------------------------------------------------------------------
 * The line that carries a secret
 * ------------------------------------------------------------------------ */

/* The line that carried a secret leaves no trace: not in the history (the
 * editor stored it before the parse), not in the system log (logged after
 * the parse, so logging is off until the loop puts it back), not in the
 * line and word buffers.  A command file's lines are neither remembered
 * nor logged. */
static int log_after_line = -1;

static void forget_secret_line(void) {
    const editor_history_entry_t *newest = NULL, *entry = NULL;
    while ((entry = editor_history_next(&editor, entry)) != NULL)
        newest = entry;
    if (newest != NULL && editor.line != NULL &&
        strcmp(newest->text, editor.line) == 0) {
        editor_history_entry_t *gone = list_yank_tail(editor.history);
        editor_wipe(gone->text, strlen(gone->text));
        free(gone->text);
        free(gone);
        editor.history_pos = NULL;
    }
    if (session.settings.log_cmds != 0 && !in_command_file) {
        log_after_line = session.settings.log_cmds;
        session.settings.log_cmds = 0;
    }
}

/* Nor in the parser's trace, which from level 4 on shows each word it
 * matches: the trace stops at `secret` for the rest of the line, and comes
 * back when the line's results are cleaned up (the end of a parse that ran
 * the line, whatever its outcome) or, at the terminal, before the next key
 * (after '?' and TAB, which parse without results). */
static int trace_after_line = -1;

static void stop_trace(void) {
    if (trace_after_line >= 0 || session.settings.debug_level <= 0)
        return;
    parser_printf("*** trace off to the end of the line: it holds a secret\n");
    trace_after_line = session.settings.debug_level;
    session.settings.debug_level = 0;
}

void resume_trace(void) {
    if (trace_after_line >= 0)
        session.settings.debug_level = trace_after_line;
    trace_after_line = -1;
}

void wipe_line_buffers(void) {
    if (editor.line != NULL)
        editor_wipe(editor.line, (size_t)editor.line_max + 1);
    editor_wipe(context.buffer, context.buffer_size);
    if (log_after_line >= 0)
        session.settings.log_cmds = log_after_line;
    log_after_line = -1;
    resume_trace();
}

/* `secret` after `enable` is a keyword of the shell's own node type
 * (router.cli): the library's keyword operations on a copy of the node
 * with the keyword's text, and a clean-up that resumes the trace. */
static parser_keyword_node_t as_keyword(const parser_node_t *node) {
    parser_keyword_node_t keyword = { *node, "secret", 0, 1, { 0 }, 1 };
    return keyword;
}

int parse_secret_keyword(const char *word, const parser_node_t *node,
                         parser_config_t *context, parser_results_t *results,
                         int *match) {
    parser_keyword_node_t keyword = as_keyword(node);
    if (!parser_sub_parse_keyword(word, &keyword.node, context, results,
                                  match))
        return 0;
    stop_trace();
    if (results != NULL)
        forget_secret_line();
    return 1;
}

const char *expand_secret_keyword(const char *word, const parser_node_t *node,
                                  parser_config_t *context, int *match) {
    parser_keyword_node_t keyword = as_keyword(node);
    return parser_sub_expand_keyword(word, &keyword.node, context, match);
}

void help_secret_keyword(const parser_node_t *node, parser_config_t *context) {
    parser_keyword_node_t keyword = as_keyword(node);
    parser_sub_display_help_keyword(&keyword.node, context);
}

void debug_secret_keyword(const parser_node_t *node) {
    parser_keyword_node_t keyword = as_keyword(node);
    parser_sub_display_debug_keyword(&keyword.node);
}

void cleanup_secret_keyword(parser_result_t *entry,
                            parser_config_t *context) {
    (void)entry, (void)context;
    resume_trace();
}

/* ------------------------------------------------------------------------
 * Setting and asking for the secret
 * ------------------------------------------------------------------------ */

/* `enable secret` alone: the new secret read twice, unseen, into typed. */
static int read_new_secret(char typed[128]) {
    char again[128];
    int n = editor_read_secret(&editor, "New password: ", typed, 128, 0);
    int ok = n > 0 &&
             editor_read_secret(&editor, "Again: ", again, sizeof again,
                                0) >= 0 &&
             strcmp(typed, again) == 0;
    editor_wipe(again, sizeof again);
    return ok ? 0 : -1;
}

/* A new salt and the hash of the secret into enable_hash. */
static void store_secret(const char *secret) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$6$", 0, NULL, 0, salt, (int)sizeof salt) == NULL ||
        hash_secret(secret, salt, enable_hash) != 0) {
        enable_hash[0] = '\0';
        refuse("The secret could not be hashed; none is set");
    }
}

/* `enable secret` asks for the secret; `enable secret WORD` takes WORD;
 * `enable secret 5 HASH` takes a hash that show running-config wrote. */
void set_enable_secret(parser_config_t *context,
                       const struct set_enable_secret_args *args, void *arg) {
    (void)context, (void)arg;
    if (args->has_hash) {
        if (!valid_hash(args->hash)) {
            refuse("A secret of type 5 is a SHA-512 crypt hash ($6$...)");
            return;
        }
        snprintf(enable_hash, sizeof enable_hash, "%s", args->hash);
    } else if (args->has_secret) {
        store_secret(args->secret);
    } else {
        char typed[128];
        if (read_new_secret(typed) == 0)
            store_secret(typed);
        else
            refuse("The passwords differ or are empty; the secret is as it was");
        editor_wipe(typed, sizeof typed);
    }
}

void clear_enable_secret(parser_config_t *context, parser_results_t *results,
                         void *arg) {
    (void)context, (void)results, (void)arg;
    editor_wipe(enable_hash, sizeof enable_hash);
}

/* With a secret set, `enable` asks for it with the editor's secret read
 * (from the terminal, or the next line of a command file). */
void enable(parser_config_t *context, parser_results_t *results,
            void *arg) {
    (void)results, (void)arg;
    if (enable_hash[0] != '\0') {
        char typed[128], hash[128] = "";
        int n = editor_read_secret(&editor, "Password: ", typed, sizeof typed,
                                   0);
        int ok = n >= 0 && hash_secret(typed, enable_hash, hash) == 0 &&
                 same_secret(hash, enable_hash);
        editor_wipe(typed, sizeof typed);
        if (!ok) {
            refuse("Access denied");
            return;
        }
    }
    context->level = PRIVILEGED;
}
