/*
 * cliparse.h - command-line parsing and line editing for device shells.
 *
 * This is the library's only public header and its reference manual.  A
 * client describes its command language as static trees of typed nodes
 * (parser_node_t and the typed records that begin with one), hands a line to
 * the parser through a parse context (parser_config_t), and receives typed
 * results in its end-of-line actions.  The line editor (editor_config_t)
 * reads lines on a raw terminal with completion, help and history.
 *
 * Every record here is laid out exactly as documented: clients allocate the
 * records and build grammars statically, so field order is interface.  All
 * character input and output passes through the I/O vector (parser_io).
 *
 * The header is valid C99 and C++ and needs only standard and POSIX headers.
 *
 * Map of the calls
 * ----------------
 *
 * Every exported name begins with one of five prefixes: parser_, editor_,
 * tty_, list_ and ascii_to_.  The families below are listed in the order of
 * the header's sections; the folder is the one under parser/ that holds the
 * code.  "Core" calls are the library's original interface: their names,
 * parameter order and results never change.  "Added" calls came later and
 * follow convention A, except for the named exceptions further down.
 *
 * | prefix             | folder  | conv. | what for                         |
 * | ------------------ | ------- | ----- | -------------------------------- |
 * | list_              | base    | L     | intrusive doubly linked list     |
 * | parser_            | engine  | C     | parse context and results        |
 * | parser_            | base    | C, A  | settings, I/O vector, output     |
 * | parser_            | engine  | C     | tokenising and parsing           |
 * | parser_            | help    | C     | completion, help, listings       |
 * | parser_sub_OP_TYPE | nodes   | N     | node-type operations             |
 * | parser_            | engine  | C     | generated subtrees               |
 * | parser_index_tree  | engine  | A     | keyword indexes of a grammar     |
 * | parser_check_tree  | check   | A     | grammar checker                  |
 * | ascii_to_          | base    | V     | text to addresses and numbers    |
 * | editor_            | editor  | C, A  | line editor: keys, history, ...  |
 * | tty_               | base    | T     | window size and control keys     |
 * | parser_pager_      | pager   | A     | output pager and filters         |
 * | parser_session_    | session | A     | modes, command files, sessions   |
 *
 * The added calls of the mixed families: parser_output_error,
 * parser_clear_output_error, parser_log_nonblocking, parser_log_drops;
 * editor_restore_tty_from_signal, editor_catch_signals, editor_set_options,
 * editor_get_options, editor_set_suspend_hook, editor_window_changed,
 * editor_set_window_size, editor_print_message, editor_read_secret,
 * editor_wipe, editor_history_next.
 *
 * Beside these, base holds the help text table (parser_start_help_text,
 * parser_display_help_text, parser_stop_help_text) and the editor's
 * terminal save, restore and signal calls; engine holds the operations of
 * the subtree and dyn_subtree types; help holds parser_parse_line_simple;
 * nodes holds parser_construct_dyn_subtree and the entry point of
 * parser_index_tree.
 *
 * Conventions:
 * - C, core: the records a call works on (parse context, then editor
 *   record) come after its inputs, mostly last; parse calls answer a status
 *   PARSER_SUCCESS (1) .. PARSER_BAD_INPUT (6); predicates answer 1 or 0;
 *   terminal calls answer 0 or the failing system call's -1
 *   (editor_init_config and editor_set_screen: 1 when the default window
 *   size was used); other calls answer void or the value they compute.
 * - L, core list: the list header comes first, then the link or element;
 *   lookups answer an element or null; a bad header ends the process.
 * - N, core node types: the signatures of the operation types
 *   (parser_parse_fn ...): the node (or result entry) before the context;
 *   parse answers nonzero for an accepted word.
 * - V, core converters: text first, output last; 1 on success with the
 *   output written, 0 otherwise (ascii_to_unsigned answers the number).
 * - T, core terminal queries: a descriptor first (descriptor 0 is always
 *   used); 0 or -1, or the control character asked for.
 * - A, added: the object (session, pager, editor record, grammar) first;
 *   0 on success, -1 on failure (errno set where a system call or an
 *   allocation failed, otherwise for the reasons the comment names); a
 *   query or constructor answers its value or null; a void call cannot
 *   fail.  Calls that act on the whole process or the current thread have
 *   no object.
 *
 * Named exceptions to A, kept as they are because clients rely on them:
 * - parser_pager_read_and_parse, parser_pager_parse_line,
 *   parser_session_parse_line, parser_session_read_and_parse and
 *   parser_session_read_and_parse_async answer a parse status (the
 *   asynchronous read 0 while the line is incomplete): they stand in for
 *   the core front ends, so a client swaps one for the other unchanged.
 * - parser_session_set_screen answers as editor_set_screen does (1: the
 *   defaults were used), or -1 for a session without an editor.
 * - parser_check_tree answers the number of errors found (0: none; a
 *   failed allocation counts as one).
 * - parser_session_run_file answers the number of failed lines (-1 only
 *   when nothing ran for short memory).
 * - editor_read_secret answers the secret's length, or -1.
 * - parser_output_error and parser_clear_output_error answer the sticky
 *   error number itself (0: none), the clear the one it cleared, so that
 *   no failure is lost between reading and clearing.
 * - parser_session_enter_action, parser_session_exit_action and
 *   parser_session_end_action have the signature of an end-of-line action
 *   (parser_action_t) and act on the current session.
 *
 * The calls kept only so that old clients still build are together in the
 * last section, "Kept for compatibility".
 */
#ifndef CLIPARSE_H
#define CLIPARSE_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <termios.h>

#if defined(__GNUC__) || defined(__clang__)
#define CLIPARSE_API __attribute__((visibility("default")))
#define CLIPARSE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#define CLIPARSE_ALIGN8 __attribute__((aligned(8)))
#else
#define CLIPARSE_API
#define CLIPARSE_PRINTF(fmt, args)
#define CLIPARSE_ALIGN8
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Constants
 * ------------------------------------------------------------------------ */

/* Limits of the fixed-size arrays in the records below. */
#define PARSER_MAX_WORDS 50        /* words per line, terminator word included */
#define PARSER_STACK_DEPTH 10      /* nested subtree descents per parse */
#define PARSER_MAX_RESULTS 20      /* entries per results block */
#define PARSER_MAX_BREADCRUMBS 20  /* subtrees remembered per parse */
#define PARSER_MAX_CANDIDATES 85   /* completion candidates of a dynamic level */
#define PARSER_DYN_KEYWORD_SIZE 32 /* keyword text of a dynamic entry */
#define PARSER_DYN_HELP_SIZE 64    /* help text of a dynamic entry */

/* Match kinds, written through the match-kind argument of parse and expand. */
#define PARSER_MATCH_EXACT 1   /* the word matches fully / the node can complete it */
#define PARSER_MATCH_PARTIAL 2 /* possible but not full / nothing to complete */
#define PARSER_MATCH_NONE 3    /* no match */
#define PARSER_MATCH_SUBTREE 4 /* the node is a subtree: match inside it */

/* Parse statuses, returned by the parse functions and kept in `status`. */
#define PARSER_SUCCESS 1       /* accepted (or only tokenised) */
#define PARSER_AMBIGUOUS 2     /* "Ambiguous match" */
#define PARSER_SYNTAX_ERROR 3  /* "Syntax error" */
#define PARSER_INCOMPLETE 4    /* "More information is needed" */
#define PARSER_RESULT_ERROR 5  /* a chosen node could not store its result */
#define PARSER_BAD_INPUT 6     /* the tokenizer refused the line */

/* Node type numbers that the library itself tests; all others are the
 * client's choice (they only select a row of the operations table). */
#define PARSER_NODE_DYNAMIC 1     /* heads a list: one dynamic level */
#define PARSER_NODE_DYN_SUBTREE 4 /* replaced by its generated subtree */
#define PARSER_NODE_KEYWORD 9     /* row of the keywords of generated subtrees */

/* Result kinds, in parser_result_t.kind. */
#define PARSER_VALUE_KEYWORD 0     /* value: the keyword's result_value */
#define PARSER_VALUE_SIGNED 1      /* value.s64 */
#define PARSER_VALUE_UNSIGNED 2    /* value.u64 */
#define PARSER_VALUE_BOOLEAN 3     /* value.u32: 1 or 0 */
#define PARSER_VALUE_STRING 4      /* value.string: the word in the buffer */
#define PARSER_VALUE_IPADDRESS 5   /* value.u64: the address, first octet highest */
#define PARSER_VALUE_IPMASK 6      /* value.u64: the mask */
#define PARSER_VALUE_SUBTREE 7     /* value.u64: subtree id; subtree: its block */
#define PARSER_VALUE_ETHADDRESS 8  /* value.bytes[0..5], in typed order */
#define PARSER_VALUE_ADDRESS 9     /* value.address */

/* Identifier of every generated subtree: "dYNA" as a big-endian number. */
#define PARSER_DYN_SUBTREE_ID 1683574337

/* Magic word of a valid list header. */
#define MAGIC_LIST 0x48746162u

/* ------------------------------------------------------------------------
 * Intrusive doubly linked list
 *
 * Each element embeds a list_node_t at the byte offset the header records.
 * Insertion and removal take the element's link; lookups return the element
 * (link minus offset).  Every operation but list_create and list_init checks
 * the header's magic word and ends the process through the platform's
 * assertion failure when it is wrong.  Nothing here allocates elements.
 * ------------------------------------------------------------------------ */

typedef struct list_node {
    struct list_node *next; /* following element's link; null at the tail */
    struct list_node *prev; /* preceding element's link; null at the head */
} list_node_t;

typedef struct list {
    uint32_t magic;    /* MAGIC_LIST while valid */
    uint32_t offset;   /* byte position of the link inside each element */
    list_node_t *head; /* first element's link, or null */
    list_node_t *tail; /* last element's link, or null */
    uint32_t count;    /* number of elements */
    const char *name;  /* label for diagnostics; not copied */
} list_t;

/* A new, empty, heap-allocated header; null when memory is short. */
CLIPARSE_API list_t *list_create(const char *name, uint32_t offset);
/* Prepares a caller-owned header whose head and tail are already null;
 * a null header is ignored.  Never pass such a header to list_destroy. */
CLIPARSE_API void list_init(const char *name, uint32_t offset, list_t *list);
/* Releases an empty header from list_create; a non-empty list is left
 * intact with a diagnostic on standard error. */
CLIPARSE_API void list_destroy(list_t *list);
CLIPARSE_API void list_append(list_t *list, list_node_t *link);
CLIPARSE_API void list_prepend(list_t *list, list_node_t *link);
/* Unlinks a link that is on this list (null is ignored). */
CLIPARSE_API void list_yank(list_t *list, list_node_t *link);
/* Remove and return the first / last element, or null when empty. */
CLIPARSE_API void *list_yank_head(list_t *list);
CLIPARSE_API void *list_yank_tail(list_t *list);
/* First / last element, or null. */
CLIPARSE_API void *list_get_head(const list_t *list);
CLIPARSE_API void *list_get_tail(const list_t *list);
/* Neighbours of an element (null element or no neighbour gives null). */
CLIPARSE_API void *list_get_next(const list_t *list, const void *element);
CLIPARSE_API void *list_get_prev(const list_t *list, const void *element);

/* ------------------------------------------------------------------------
 * Grammar, parse context and results
 * ------------------------------------------------------------------------ */

typedef struct parser_config parser_config_t;
typedef struct editor_config editor_config_t;
typedef struct parser_results parser_results_t;
typedef struct parser_result parser_result_t;

/* The 8-byte value of a result entry and of a keyword's result_value.  The
 * first member is the unsigned 64-bit view, so a C initialiser { 5 } sets it. */
typedef union parser_value {
    uint64_t u64;        /* unsigned numbers, keyword values, IPv4, subtree ids */
    int64_t s64;         /* signed numbers */
    uint32_t u32;        /* booleans: 1 or 0 in the first 32 bits */
    uintptr_t address;   /* address nodes */
    const char *string;  /* string nodes: the word inside the context's buffer */
    void *pointer;       /* free for client node types */
    uint8_t bytes[8];    /* Ethernet addresses: six octets in typed order */
} parser_value_t;

/* Common header of every node.  A node list is a chain through
 * `alternative`; once a node matched, the next word is matched against its
 * `next` list.  Nodes above the context's `level` are invisible. */
typedef struct parser_node {
    uint32_t type;                        /* row of the tree's ops table */
    const struct parser_node *next;        /* list for the following word */
    const struct parser_node *alternative; /* next node of this list */
    const char *help;                      /* help text beside the syntax */
    int32_t level;                         /* privilege needed to use it */
} parser_node_t;

/* The five operations of a node type, as function types.
 *   parse        probe call (results null) or results call; returns nonzero
 *                when the word is accepted and writes a PARSER_MATCH_* kind
 *   expand       completion text for the word (or null) and a match kind
 *   display_help hands the node's help lines to parser_display_help_text
 *   display_debug prints the node's one debug line
 *   cleanup      releases what a result entry made by the node owns */
typedef int parser_parse_fn(const char *word, const parser_node_t *node,
                            parser_config_t *context,
                            parser_results_t *results, int *match);
typedef const char *parser_expand_fn(const char *word,
                                     const parser_node_t *node,
                                     parser_config_t *context, int *match);
typedef void parser_display_help_fn(const parser_node_t *node,
                                    parser_config_t *context);
typedef void parser_display_debug_fn(const parser_node_t *node);
typedef void parser_cleanup_fn(parser_result_t *entry,
                               parser_config_t *context);

/* One row of the operations table: the five operations of a node type. */
typedef struct parser_node_ops {
    parser_parse_fn *parse;
    parser_expand_fn *expand;
    parser_display_help_fn *display_help;
    parser_display_debug_fn *display_debug;
    parser_cleanup_fn *cleanup;
} parser_node_ops_t;

/* A grammar: the root node list and the operations table (row N serves
 * every node whose type is N).  Never written by the library. */
typedef struct parser_tree {
    const parser_node_t *root;
    const parser_node_ops_t *ops;
} parser_tree_t;

/* Subtree record: a reusable node list and its number. */
typedef struct parser_subtree {
    const parser_node_t *root;
    int32_t id;
} parser_subtree_t;

/* One result entry. */
struct parser_result {
    uint32_t kind;                     /* PARSER_VALUE_* */
    parser_value_t value CLIPARSE_ALIGN8;
    const parser_node_t *node;         /* the node that produced the entry */
    parser_results_t *subtree;         /* kind 7: the subtree's own block */
};

/* A results block: the entries of one level of a parsed command. */
struct parser_results {
    uint32_t count;                               /* entries in use */
    parser_result_t entries[PARSER_MAX_RESULTS];
};

/* State saved when the search descends into a subtree. */
typedef struct parser_state {
    const char *word;
    int32_t word_index;
    const parser_node_t *node;    /* node list at the descent */
    const parser_node_t *subtree; /* the subtree node descended into */
    parser_results_t *results;    /* the parent results block */
} parser_state_t;

/* Breadcrumbs: the subtrees the current line has entered. */
typedef struct parser_breadcrumb {
    int32_t type; /* always PARSER_VALUE_SUBTREE */
    int32_t id;   /* the subtree record's id */
} parser_breadcrumb_t;

typedef struct parser_breadcrumbs {
    int32_t count;
    parser_breadcrumb_t crumbs[PARSER_MAX_BREADCRUMBS];
} parser_breadcrumbs_t;

/* One collected help line (one allocation: the two texts follow `help`). */
typedef struct parser_help_line {
    struct parser_help_line *next; /* next line in sorted order */
    char *help;                    /* the help copy, after the syntax copy */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
    char syntax[];                 /* the syntax copy, then the help copy */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
} parser_help_line_t;

/* The parse context: one line's way through tokenising, matching, results,
 * errors, help and completion.  Allocate it, call parser_init_config, then
 * set buffer, buffer_size, level and tree (and alt_tree, alt_syntax and
 * error_hook where used).  One caller at a time. */
struct parser_config {
    char *buffer;          /* client: line buffer; a line needs length + 3 */
    uint32_t buffer_size;  /* client: size of buffer in bytes */
    uint32_t reserved1;
    int32_t level;         /* client: the user's privilege level */
    char *words[PARSER_MAX_WORDS];           /* tokenizer: words in buffer */
    uint16_t word_offsets[PARSER_MAX_WORDS]; /* tokenizer: offsets in buffer */
    int32_t word_count;    /* tokenizer: words stored, terminator included */
    const parser_tree_t *tree;     /* client: the grammar */
    const parser_tree_t *alt_tree; /* client: grammar of the retry */
    parser_state_t stack[PARSER_STACK_DEPTH]; /* search: descents under way */
    int32_t stack_depth;
    int32_t word_limit;    /* driver: word limit of the running parse */
    const char *word;      /* driver: the word being (last) matched */
    int32_t word_index;
    const parser_node_t *node;       /* the list the word is matched against */
    parser_results_t *results;       /* the block receiving the next entry */
    parser_breadcrumbs_t *breadcrumbs; /* breadcrumbs of the last parse */
    const parser_node_t *best_match;
    const parser_node_t *possible_match;
    const parser_node_t *expansion_match;
    uint32_t reserved2;
    int32_t stop_index;    /* where the parse stopped: word index, */
    int32_t stop_offset;   /* offset in buffer, */
    const parser_node_t *stop_level; /* and the list it was matched against */
    int32_t status;        /* PARSER_SUCCESS .. PARSER_BAD_INPUT */
    const char *error_text;
    void (*error_hook)(parser_config_t *context); /* before the first message */
    int32_t error_hook_done;
    editor_config_t *editor;
    parser_help_line_t *help_list; /* help table: collected lines */
    int32_t help_collecting;
    uint32_t reserved3;
    uint32_t reserved4;
    uint32_t reserved5;
    uint32_t reserved6;    /* first word of the dynamic answer area */
    int32_t dyn_exact;     /* dynamic level: exact-match count */
    int32_t dyn_possible;  /* possible-match count = candidates stored */
    int32_t dyn_no_match;  /* no-match count */
    uint32_t reserved7;
    const char *dyn_candidates[PARSER_MAX_CANDIDATES];
    list_t dyn_subtrees;   /* "Dynamic Subtree List" of generated subtrees */
    uint32_t reserved8;
    int32_t word_kind;     /* alternate-syntax classification, -1 if none */
    int32_t reserved9;
    int32_t in_parens;
    int32_t alt_syntax;    /* client: 1 turns the alternate syntax on */
    int32_t chassis_line;
    /* Library storage: the record `breadcrumbs` points to after a parse. */
    parser_breadcrumbs_t breadcrumb_store;
};

/* Prepares a context; leaves buffer_size and level as they are. */
CLIPARSE_API void parser_init_config(parser_config_t *context);
/* The block of a subtree entry (kind 7) at index, or null. */
CLIPARSE_API parser_results_t *parser_get_result_subtree(
    const parser_results_t *results, uint32_t index);

/* ------------------------------------------------------------------------
 * Typed node records.  Each begins with the common header `node`; grammars
 * link them through &record.node and may be declared const.
 * ------------------------------------------------------------------------ */

/* A fixed word, matched by prefix. */
typedef struct parser_keyword_node {
    parser_node_t node;
    const char *keyword;
    int32_t hidden;              /* parses, but no help and no completion */
    int32_t save_result;         /* nonzero: leave a PARSER_VALUE_KEYWORD entry */
    parser_value_t result_value; /* value of that entry */
    int32_t ignore_case;
} parser_keyword_node_t;

/* One of two words ("on"/"off" when null). */
typedef struct parser_boolean_node {
    parser_node_t node;
    const char *true_text;
    const char *false_text;
} parser_boolean_node_t;

/* End-of-line action: runs while the line is accepted, with the results
 * block of the current level and the node's action_arg. */
typedef void (*parser_action_t)(parser_config_t *context,
                                parser_results_t *results, void *arg);

/* Matches the end of the line and runs the command's action. */
typedef struct parser_end_of_line_node {
    parser_node_t node;
    parser_action_t action; /* null: only the newline is written */
    void *action_arg;
} parser_end_of_line_node_t;

/* Numbers in any base (strtoull/strtoll, base 0), bounds inclusive; text
 * beyond the type's range, and a minus sign on an unsigned number or an
 * address, are out of range. */
typedef struct parser_unsigned_number_node {
    parser_node_t node;
    uint64_t max;
    uint64_t min;
} parser_unsigned_number_node_t;

typedef struct parser_signed_number_node {
    parser_node_t node;
    int64_t max;
    int64_t min;
} parser_signed_number_node_t;

/* A pointer-sized unsigned value shown in pointer notation. */
typedef struct parser_address_node {
    parser_node_t node;
    uintptr_t max;
    uintptr_t min;
} parser_address_node_t;

/* An IPv4 address; allow_names advertises host names (still refused). */
typedef struct parser_ipaddress_node {
    parser_node_t node;
    int32_t allow_names;
} parser_ipaddress_node_t;

/* String, ipmask and ethaddress nodes are a bare parser_node_t. */

/* Callbacks of a dynamic node, with the signatures of the node operations. */
typedef struct parser_dynamic_ops {
    parser_parse_fn *parse;
    parser_expand_fn *expand;
    parser_display_help_fn *display_help;
    parser_display_debug_fn *display_debug;
} parser_dynamic_ops_t;

/* A node answered by client callbacks; as the first node of a list (type
 * PARSER_NODE_DYNAMIC) it answers for the whole level through the
 * context's dyn_exact, dyn_possible, dyn_no_match and dyn_candidates. */
typedef struct parser_dynamic_node {
    parser_node_t node;
    const parser_dynamic_ops_t *callbacks;
} parser_dynamic_node_t;

/* Matches the word inside another node list.  With loop_check set it is
 * refused once the line has entered a subtree with the same id. */
typedef struct parser_subtree_node {
    parser_node_t node;
    const parser_subtree_t *subtree;
    int32_t loop_check;
} parser_subtree_node_t;

/* Generator of a dyn_subtree node: returns 0 and stores a header (usually
 * from parser_construct_dyn_subtree), which the library then owns. */
typedef int (*parser_generate_t)(const parser_node_t *node,
                                 parser_config_t *context,
                                 parser_node_t **header);

/* A subtree generated when the engine reaches the node (type
 * PARSER_NODE_DYN_SUBTREE). */
typedef struct parser_dyn_subtree_node {
    parser_node_t node;
    const parser_subtree_t *subtree; /* unused in the client's node */
    int32_t loop_check;
    parser_generate_t generate;
    int32_t generated;               /* 1 in a generated header */
    int32_t dyn_id;                  /* distinct per dyn_subtree node */
} parser_dyn_subtree_node_t;

/* One keyword of a generated subtree. */
typedef struct parser_dyn_entry {
    char keyword[PARSER_DYN_KEYWORD_SIZE]; /* not empty */
    char help[PARSER_DYN_HELP_SIZE];       /* not empty */
    parser_value_t result_value;
    int32_t save_result;
} parser_dyn_entry_t;

/* ------------------------------------------------------------------------
 * Library settings and the I/O vector
 * ------------------------------------------------------------------------ */

/* Hooks for all character I/O; a null hook falls back to stdin/stdout. */
typedef struct parser_io_vector {
    int (*io_getchar)(void);          /* next character, or negative at end */
    int (*io_putchar)(int c);         /* the character, or EOF on failure */
    int (*io_vprintf)(const char *format, va_list args);
} parser_io_vector_t;

CLIPARSE_API extern parser_io_vector_t parser_io;
CLIPARSE_API extern int32_t parser_debug_level; /* trace level; <= 0: none */
CLIPARSE_API extern int32_t parser_log_cmds;    /* log accepted console lines */

/* Release and build of the library, filled in by its build. */
typedef struct parser_build_stamp {
    const char *release; /* version, e.g. "0.1.0" */
    const char *build;   /* source revision the library was built from */
} parser_build_stamp_t;

CLIPARSE_API extern const parser_build_stamp_t parser_build_stamp;

/* Resets the trace level and the FIPS flag; returns 0. */
CLIPARSE_API int parser_init(void);
/* End-of-line action: the trace level becomes the low 32 bits of entry 0's
 * value (the command's first stored number).  The third argument is ignored. */
CLIPARSE_API void parser_debug(parser_config_t *context,
                               parser_results_t *results, void *arg);
/* Inside a session (parser_session_current) sets that session's switch. */
CLIPARSE_API void parser_log_console_cmds(int on);
/* Console-command logging that never stalls the editor.  With on nonzero,
 * each logged line goes straight to the system log socket (/dev/log, a
 * datagram socket) without waiting: the same record syslog(3) would send
 * after openlog(ident, option, facility) -- ident null means the program's
 * name, option LOG_PID adds the process id (other options are ignored),
 * facility 0 means LOG_USER -- at LOG_INFO.  A record the logger cannot
 * take at once (slow, stopped or absent) is dropped and counted, and a
 * logger that comes back is reconnected at the next record.  With on 0 the
 * lines go through syslog(3) again.  The ident is copied (at most 127
 * bytes).  Returns 0. */
CLIPARSE_API int parser_log_nonblocking(int on, const char *ident, int option,
                                        int facility);
/* Records the non-blocking logger dropped since the library was loaded. */
CLIPARSE_API uint64_t parser_log_drops(void);
/* Copies the three hooks (null clears them all). */
CLIPARSE_API void parser_io_vector_set(const parser_io_vector_t *vector);

/* Output failures.  Every write of the library goes through parser_putchar
 * and parser_vprintf; one that fails (the hook or stdout answers a negative
 * value) sets a sticky error: the errno of the first failure since the last
 * clear, or EIO when the failing hook left errno 0.  Each session keeps its
 * own (parser_session_settings_t.output_error), used while it is current;
 * outside any session the process's is used.  Output goes on being
 * attempted.  A hook that finds its output closed for good sets errno to
 * EPIPE (or EBADF, ECONNRESET) before answering EOF: the editor then ends
 * its read as at the end of input (eof set, the terminal restored).
 * parser_output_error reads the error (0: none); parser_clear_output_error
 * returns it and clears it.  A write to a session's tty_fd that a signal
 * interrupts, or that writes less, is completed, never lost; standard
 * output is the C library's stream, which drops its buffer when a handler
 * without SA_RESTART interrupts its write (the library's own handlers
 * restart it: editor_catch_signals). */
CLIPARSE_API int parser_output_error(void);
CLIPARSE_API int parser_clear_output_error(void);

CLIPARSE_API int parser_getchar(void);
CLIPARSE_API int parser_putchar(int c);
CLIPARSE_API int parser_vprintf(const char *format, va_list args)
    CLIPARSE_PRINTF(1, 0);
CLIPARSE_API int parser_printf(const char *format, ...) CLIPARSE_PRINTF(1, 2);

/* Prints a message and a newline; first runs the context's error_hook while
 * error_hook_done is 0.  Never pass user text as the format. */
CLIPARSE_API void parser_error(parser_config_t *context, const char *format,
                               ...) CLIPARSE_PRINTF(2, 3);

/* ------------------------------------------------------------------------
 * Tokenising and parsing
 * ------------------------------------------------------------------------ */

/* Splits a line into the context's words (quotes, \" and \\ escapes, the
 * terminator word "\r" last); returns PARSER_SUCCESS or PARSER_BAD_INPUT. */
CLIPARSE_API int parser_convert_to_words(const char *line,
                                         parser_config_t *context);
/* The words of a line as separately allocated copies (release each and the
 * array with free); returns their number, 0 when none or on failure. */
CLIPARSE_API int parser_string_to_argv(const char *line, char ***argv);

/* Matches the tokenised words; match_only nonzero stores nothing and runs
 * no action; a nonzero word_limit ends with success after that many words. */
CLIPARSE_API int parser_parse_words(parser_config_t *context, int match_only,
                                    int word_limit);
/* Tokenises and parses a line (retrying a failed alternate-syntax line
 * against alt_tree in ordinary syntax). */
CLIPARSE_API int parser_parse_string(const char *line,
                                     parser_config_t *context, int match_only);
/* Parses a line and prints the standard message (and with verbose the
 * choices) when it fails. */
CLIPARSE_API int parser_parse_line_simple(const char *line,
                                          parser_config_t *context,
                                          int verbose);

/* ------------------------------------------------------------------------
 * Completion and help
 * ------------------------------------------------------------------------ */

/* Counts the nodes of a list that can complete the context's word; returns
 * the single matching node, or null unless exactly one matches. */
CLIPARSE_API const parser_node_t *parser_count_expansions(
    const char *word, const parser_node_t *list, parser_config_t *context,
    int *no_match, int *match, int *possible);
/* A node's completion text for the context's word (the word argument is
 * not used), or null; null also for a node above the context's level. */
CLIPARSE_API const char *parser_expand_node(const char *word,
                                            const parser_node_t *node,
                                            parser_config_t *context,
                                            int *match);
/* Longest completion that all matching nodes share, into buffer; returns
 * the buffer, or null (buffer empty) when there is none. */
CLIPARSE_API char *parser_expand_maximal(const char *word,
                                         const parser_node_t *list,
                                         parser_config_t *context,
                                         char *buffer, size_t size);

/* The help text table: lines are printed at once, or, between start and
 * stop, collected and printed sorted by syntax when the table closes. */
CLIPARSE_API void parser_start_help_text(parser_config_t *context);
CLIPARSE_API void parser_display_help_text(const char *syntax, int reserved,
                                           const char *help,
                                           parser_config_t *context);
CLIPARSE_API void parser_stop_help_text(parser_config_t *context);

/* Sorted help of every node of a list, subtrees flattened. */
CLIPARSE_API void parser_display_help_for_level(const parser_node_t *list,
                                                parser_config_t *context);
/* Lists (sorted) the nodes of a list that accept the context's word;
 * returns how many were listed. */
CLIPARSE_API int parser_display_expansions(const char *word,
                                           const parser_node_t *list,
                                           parser_config_t *context,
                                           int include_partial);

/* ------------------------------------------------------------------------
 * Node-type operations, for the rows of a client's operations table.
 * ------------------------------------------------------------------------ */

#define PARSER_DECLARE_NODE_OPS(type)                                        \
    CLIPARSE_API parser_parse_fn parser_sub_parse_##type;                    \
    CLIPARSE_API parser_expand_fn parser_sub_expand_##type;                  \
    CLIPARSE_API parser_display_help_fn parser_sub_display_help_##type;      \
    CLIPARSE_API parser_display_debug_fn parser_sub_display_debug_##type;    \
    CLIPARSE_API parser_cleanup_fn parser_sub_cleanup_##type

/* The row of an operations table for a built-in node type, e.g.
 *   static const parser_node_ops_t ops[10] = {
 *       [9] = PARSER_NODE_OPS(keyword), [2] = PARSER_NODE_OPS(end_of_line) }; */
#define PARSER_NODE_OPS(type)                                                \
    { parser_sub_parse_##type, parser_sub_expand_##type,                     \
      parser_sub_display_help_##type, parser_sub_display_debug_##type,       \
      parser_sub_cleanup_##type }

PARSER_DECLARE_NODE_OPS(keyword);
PARSER_DECLARE_NODE_OPS(string);
PARSER_DECLARE_NODE_OPS(boolean);
PARSER_DECLARE_NODE_OPS(end_of_line);
PARSER_DECLARE_NODE_OPS(unsigned_number);
PARSER_DECLARE_NODE_OPS(signed_number);
PARSER_DECLARE_NODE_OPS(address);
PARSER_DECLARE_NODE_OPS(ipaddress);
PARSER_DECLARE_NODE_OPS(ipmask);
PARSER_DECLARE_NODE_OPS(ethaddress);
PARSER_DECLARE_NODE_OPS(dynamic);
PARSER_DECLARE_NODE_OPS(dyn_subtree);
PARSER_DECLARE_NODE_OPS(subtree);

/* Builds a generated subtree of keywords from an entry array (copied), for
 * a generator to hand back; null on bad input or short memory. */
CLIPARSE_API parser_node_t *parser_construct_dyn_subtree(
    const parser_node_t *tmpl, parser_config_t *context, uint32_t count,
    const parser_dyn_entry_t *entries);
/* Generates the subtree of a dyn_subtree node and records it on the
 * context's list; null when the generator gives nothing. */
CLIPARSE_API const parser_node_t *parser_get_dynamic_subtree(
    const parser_node_t *node, parser_config_t *context);
/* Releases the generated subtree of a node's dyn_id, or all of them when
 * node is null. */
CLIPARSE_API void parser_cleanup_dyn_subtree_memory(const parser_node_t *node,
                                                    parser_config_t *context);

/* Declares a grammar unchanging (on nonzero) until the call that withdraws
 * it (on = 0): none of its nodes, lists, keyword texts or operations table
 * is freed or written meanwhile.  Searches of its lists may then keep, per
 * thread and within a fixed memory bound, an index of the keywords of each
 * wide list and of each list of keywords alone, so that a word is probed
 * only against the keywords it may be a prefix of and the list's other
 * nodes.  Every outcome, output and trace
 * stays as without it.  Generated subtrees are never indexed.  Withdrawing
 * drops the indexes (other threads drop theirs at their next search, or at
 * their exit).  0 on success; -1 for a null tree or when eight grammars are
 * already declared. */
CLIPARSE_API int parser_index_tree(const parser_tree_t *tree, int on);

/* ------------------------------------------------------------------------
 * Grammar checker
 *
 * parser_check_tree walks a grammar once, without parsing anything and
 * without calling any client callback: every node list reachable from the
 * root, from the nodes' next lists and from subtree records, each node once.
 * ops_count is the number of rows in tree->ops; a node whose type is at or
 * past it is reported, never dereferenced through the table.  Each finding
 * goes to report with its severity, the node (null for the grammar as a
 * whole) and a fixed English sentence that begins with the path a user
 * would type to reach the node, e.g. "show interfaces <word>: ...".  With a
 * null report the findings are printed through parser_printf.
 *
 * Errors: an alternative chain that loops; a type with no row or a null
 * parse operation; a keyword with null text; a subtree node with a null
 * subtree record; a subtree that can be entered again before a word is
 * matched (left recursion) with no loop check on the way, or through more
 * than one subtree node (the ways down then multiply with each level); min
 * above max; two keywords at one level that accept the same words.
 * Warnings: a path that can never reach an end-of-line node (it ends, or
 * goes round a loop of lists for ever); a subtree that only paths already
 * inside PARSER_STACK_DEPTH subtrees reach, which the parse never enters; an
 * end-of-line node above the level of the words that lead to it; a node
 * that an earlier sibling makes unreachable; an empty subtree; a
 * dyn_subtree node without a generator;
 * nodes after a dynamic node that heads its list; left recursion that only
 * a loop check stops.  Returns the number of errors (a failed allocation
 * counts as one and ends the check).
 * ------------------------------------------------------------------------ */

#define PARSER_CHECK_ERROR 1   /* the grammar misbehaves at run time */
#define PARSER_CHECK_WARNING 2 /* legal, but probably not what was meant */

typedef void parser_check_report_fn(int severity, const parser_node_t *node,
                                    const char *message, void *arg);

CLIPARSE_API int parser_check_tree(const parser_tree_t *tree,
                                   uint32_t ops_count,
                                   parser_check_report_fn *report, void *arg);

/* ------------------------------------------------------------------------
 * Text converters: 1 on success with the output written, 0 otherwise.
 * ------------------------------------------------------------------------ */

/* Dotted decimal, one to four octets, missing ones zero. */
CLIPARSE_API int ascii_to_ipaddress(const char *text, uint32_t *address);
/* "0x" and one to 8 hex digits, dotted, or a prefix length 0..32. */
CLIPARSE_API int ascii_to_ipmask(const char *text, uint32_t *mask);
/* Exactly six colon-separated groups of one or two hex digits. */
CLIPARSE_API int ascii_to_ethaddress(const char *text, uint8_t address[6]);
/* Decimal or 0x/0X hexadecimal, at most 2^32-1 (a larger value fails);
 * *base is 10 or 16 on success and 0 on failure (then the result is 0). */
CLIPARSE_API uint32_t ascii_to_unsigned(const char *text, uint32_t *base);

/* ------------------------------------------------------------------------
 * Line editor
 * ------------------------------------------------------------------------ */

/* One history entry. */
typedef struct editor_history_entry {
    list_node_t link; /* first, so the entry is its own link */
    char *text;       /* heap copy of the line */
} editor_history_entry_t;

/* The editor record: one per terminal.  Call editor_init_config, then set
 * line, line_max and dot_mode (and prompt, header, idle_hook, keys and
 * history_max if wanted).  Key fields hold characters (0: key off). */
struct editor_config {
    const char *prompt;      /* before the line; null for none */
    const char *header;      /* own line before each synchronous read */
    char *line;              /* client: holds line_max characters + NUL */
    int32_t line_max;        /* client */
    uint32_t history_max;    /* entries kept (default 10) */
    int32_t screen_width;
    int32_t scroll_step;     /* screen_width / 4 */
    int32_t screen_height;
    int8_t backspace_key;
    int8_t backspace2_key;
    int8_t word_erase_key;
    int8_t kill_key;
    int8_t end_key;          /* ^E */
    int8_t home_key;         /* ^A */
    int8_t delete_key;       /* ^D */
    int8_t back_key;         /* ^B */
    int8_t forward_key;      /* ^F */
    int8_t kill_to_end_key;  /* ^K */
    int8_t redraw_key;       /* ^L */
    int8_t redraw2_key;      /* ^R */
    int8_t history_prev_key; /* ^P */
    int8_t history_next_key; /* ^N */
    int8_t complete_key;     /* TAB */
    int8_t help_key;         /* '?' */
    int8_t complete2_key;    /* 0; when set, Enter completes first */
    int8_t spare_key;
    int32_t line_len;
    int32_t cursor;
    int32_t cursor_col;
    int32_t window_start;    /* first character shown */
    int32_t text_col;        /* column of that character */
    int32_t drawn_end;
    int32_t in_quotes;
    int32_t spare;
    int32_t eof;             /* set when a read ended at end of input */
    int32_t error_shown;
    int32_t in_parens;
    int32_t dot_mode;        /* client: '.' separates words */
    char *saved_line;
    list_t *history;
    editor_history_entry_t *history_pos;
    struct termios saved_tty;
    void (*idle_hook)(void); /* before every synchronous read of a key */
};

CLIPARSE_API int editor_init_config(editor_config_t *editor);
/* Reads the window size: 0 when read (or no terminal), 1 on defaults. */
CLIPARSE_API int editor_set_screen(editor_config_t *editor);
/* Frees the history. */
CLIPARSE_API void editor_cleanup_config(editor_config_t *editor);
CLIPARSE_API int editor_save_tty_state(editor_config_t *editor);
/* Raw mode; with EDITOR_OPT_CANCEL on the record it also clears ISIG. */
CLIPARSE_API int editor_set_tty_raw(editor_config_t *editor);
CLIPARSE_API int editor_restore_tty_state(editor_config_t *editor);
/* For a client's own signal handler (SIGHUP, SIGPIPE, SIGTERM, SIGQUIT,
 * SIGINT): applies the attributes editor_save_tty_state saved, using only
 * async-signal-safe calls and keeping errno.  Returns 0 when descriptor 0
 * is no terminal, else the result of tcsetattr. */
CLIPARSE_API int editor_restore_tty_from_signal(const editor_config_t *editor);
/* Installs handlers that never leave the terminal raw: SIGHUP, SIGPIPE,
 * SIGTERM, SIGQUIT and SIGINT restore the saved attributes, then end the
 * process by the signal's default action; SIGTSTP restores them and stops;
 * on SIGCONT raw mode comes back if the terminal was raw (between
 * editor_set_tty_raw and editor_restore_tty_state) and the process is in
 * the foreground, and the read loops redraw the row before the next key
 * (the synchronous read at once: its wait for a key is interrupted).
 * Signals the process ignores stay ignored.  The handlers are installed
 * with SA_RESTART, so a write (the library's or the client's, standard
 * output's buffer included) or a read that a stop or continue interrupts
 * goes on and nothing is lost; the synchronous read waits for a key on
 * standard input (no I/O hook installed; with the GNU C library, whose
 * stream buffer it can see) with poll, which a continue still interrupts,
 * and parser_getchar then gives 0, no key yet.  A hook that
 * waits with poll or select is woken so too; one blocked in read is not.
 * Returns 0, or -1 when a handler could not be installed. */
CLIPARSE_API int editor_catch_signals(editor_config_t *editor);

/* Terminal queries; they always act on descriptor 0. */
CLIPARSE_API int tty_get_winsize(int fd, int *rows, int *columns);
CLIPARSE_API int tty_set_winsize(int fd, int rows, int columns);
CLIPARSE_API int tty_get_backspace_key(int fd);
CLIPARSE_API int tty_get_word_erase_key(int fd);
CLIPARSE_API int tty_get_kill_key(int fd);

/* Redraws the row, scrolling the shown part by shift characters. */
CLIPARSE_API int editor_scroll_display(int shift, editor_config_t *editor);
/* Writes the bell; the argument is ignored. */
CLIPARSE_API int editor_beep(int unused);

/* Reads one line (raw mode, all keys); returns editor->line. */
CLIPARSE_API char *editor_readline(parser_config_t *context,
                                   editor_config_t *editor);
/* Consumes one character; returns editor->line when it ended the line,
 * else null.  *new_line must be nonzero before the first call. */
CLIPARSE_API char *editor_readline_async(parser_config_t *context,
                                         editor_config_t *editor,
                                         int *new_line);

/* Offers a line to the history (blank lines and repeats are skipped). */
CLIPARSE_API void editor_history_add_entry(editor_config_t *editor,
                                           const char *line);

CLIPARSE_API int editor_in_middle_of_word(int pos, editor_config_t *editor);
CLIPARSE_API int editor_trim_line(editor_config_t *editor);
CLIPARSE_API int editor_handle_expansion(parser_config_t *context,
                                         editor_config_t *editor, int flag);
CLIPARSE_API void editor_simulate_expansion(const char *text, int end,
                                            parser_config_t *context,
                                            editor_config_t *editor,
                                            int add_separator);
CLIPARSE_API int editor_list_expansions(parser_config_t *context,
                                        editor_config_t *editor);
CLIPARSE_API void editor_show_parse_error(parser_config_t *context);
CLIPARSE_API void editor_show_syntax_error(parser_config_t *context);

/* Read a line, remember it, parse it, report the outcome. */
CLIPARSE_API int editor_read_and_parse(parser_config_t *context,
                                       editor_config_t *editor);
/* The same, one character per call: 0 until the line is complete. */
CLIPARSE_API int editor_read_and_parse_async(parser_config_t *context,
                                             editor_config_t *editor,
                                             int *new_line);


/* ---- Terminal options ------------------------------------------------------
 * Behaviours a client turns on per editor record.  With no option set (and
 * none of the calls below made) every key and byte stays as described
 * above.  The options live in a small record the library keeps with the
 * editor's history; editor_cleanup_config releases it with the history,
 * after which every option is off again. */
#define EDITOR_OPT_KEYS   0x1u /* VT100/xterm keys: arrows, Home, End, Delete,
                                * Insert (CSI and SS3 forms), Alt-b/Alt-f and
                                * Control-Left/Right by word; an unknown
                                * sequence is swallowed with the bell */
#define EDITOR_OPT_CANCEL 0x2u /* the interrupt character (^C) prints "^C",
                                * a newline and a fresh prompt with an empty
                                * line; the suspend character (^Z) goes to the
                                * suspend hook or is ignored; raw mode then
                                * clears ISIG */
#define EDITOR_OPT_UTF8   0x4u /* multi-byte characters are one character
                                * for every key, the row counts display
                                * columns; an invalid sequence rings the bell
                                * and is dropped; line_max still counts
                                * bytes */
#define EDITOR_OPT_ALL    0x7u /* the three terminal options above */
/* A line the tokenizer refuses (PARSER_BAD_INPUT: a quote left open, a bad
 * escape, a line too long) is not stored in the history, as a blank line
 * is not: Up does not bring back `enable secret "Hunter2` typed with its
 * quote unclosed.  Not part of EDITOR_OPT_ALL: ask for it by name. */
#define EDITOR_OPT_FORGET_REFUSED 0x8u
/* TAB on a word typed in another letter case than the one completion
 * (`g` for the keyword `GigabitEthernet`) replaces the typed characters
 * with the completion's instead of keeping them (`gigabitEthernet`).  A
 * completion that differs from the word other than in letter case (an
 * expand answering `GigabitEthernet1/0/1` for `gi1/0/1`) replaces it with
 * or without this option.  Not part of EDITOR_OPT_ALL. */
#define EDITOR_OPT_COMPLETE_CASE 0x10u
/* The listings of '?', TAB and an ambiguous line laid out as a router's:
 * an unsigned or signed number node shows its range ("<1-4094>",
 * "<-12-14>") instead of "<number>", the end of line shows "<cr>" and
 * comes last, the other lines are sorted without letter case and with
 * runs of digits by number ("Gi1/0/2" before "Gi1/0/10"; a leading zero
 * counts as a digit), and the syntax column is as wide as the listing's
 * longest syntax in bytes (at most 64) instead of 19, followed by the same
 * three spaces.  A session turns it on for its users with
 * editor_set_options on its editor.  It acts on the listings of the
 * editor's keys ('?', TAB) and of the front end's report of a failed
 * line; every other listing keeps its form.  Not part of
 * EDITOR_OPT_ALL. */
#define EDITOR_OPT_ROUTER_HELP 0x20u

/* Sets the options (replacing earlier ones; 0 turns all off but still
 * readies the record for the calls below).  Returns 0, or -1 when memory
 * is short: the options then stay off.  Call between reads. */
CLIPARSE_API int editor_set_options(editor_config_t *editor, unsigned flags);
CLIPARSE_API unsigned editor_get_options(const editor_config_t *editor);
/* With EDITOR_OPT_CANCEL: the suspend character calls hook(arg); when it
 * returns nonzero the line being typed is abandoned for a fresh prompt, as
 * after a cancel but without "^C".  A null hook ignores the character.
 * Returns 0, or -1 when editor_set_options was not called. */
CLIPARSE_API int editor_set_suspend_hook(editor_config_t *editor,
                                         int (*hook)(void *arg), void *arg);
/* Async-signal-safe, for a SIGWINCH handler: only notes the change; before
 * the next key either read loop reads the window size again and redraws
 * the row at the new width with the cursor in view. */
CLIPARSE_API void editor_window_changed(editor_config_t *editor);
/* A size learnt another way (a telnet window-size report): sets the screen
 * fields (a count of 0 takes the default, 80 columns or 24 rows) and, while
 * a line is being edited, redraws it at once.  Call between keys. */
CLIPARSE_API void editor_set_window_size(editor_config_t *editor, int rows,
                                         int columns);
/* Prints a message (a log line, an alarm) above the line being edited: the
 * row is cleared, text written (a newline added when it has none) and the
 * prompt and line drawn again with the cursor where it was.  Between reads
 * it only writes the text (the event-loop read edits a line from its first
 * character on).  Safe between keys of either read loop; the text is never
 * taken as a format. */
CLIPARSE_API void editor_print_message(editor_config_t *editor,
                                       const char *text);
/* Reads a secret (a password) into buf, at most size - 1 bytes and a NUL:
 * echoes nothing, or one mask character (e.g. '*') per character typed; the
 * erase keys take back a character, the kill and word-erase keys all of
 * them.  Nothing goes to the editor's line, the history or the system log.
 * Returns the length, or -1 when the input ended or (with
 * EDITOR_OPT_CANCEL) the read was cancelled, buf then wiped.  The caller
 * wipes buf with editor_wipe when done with it. */
CLIPARSE_API int editor_read_secret(editor_config_t *editor,
                                    const char *prompt, char *buf, int size,
                                    int mask);
/* Overwrites size bytes with zeros in a way the compiler keeps.  The
 * library wipes its own copies of line text so before it frees them (the
 * history's entries and the saved line of a history walk, the pager's copy
 * of a command and its output lines); the client's buffers are its own. */
CLIPARSE_API void editor_wipe(void *buf, size_t size);
/* The history from oldest to newest: the entry after `entry` (the oldest
 * when entry is null); null after the newest or without a history. */
CLIPARSE_API const editor_history_entry_t *
editor_history_next(const editor_config_t *editor,
                    const editor_history_entry_t *entry);

/* ------------------------------------------------------------------------
 * Output pager and filters (a layer above the editor; nothing changes for a
 * client that does not call it).  A pager record holds all its state, so a
 * client may keep one per terminal session.
 *
 * Paging: while parser_pager_begin .. parser_pager_end bracket a command,
 * the command's output through the library's I/O functions stops at
 * "--More--" when it fills a page: space shows the next page, Enter the
 * next line, q (also a ^C that arrives as a character, or the end of the
 * input) discards the rest of the command's output; other keys ring the
 * bell.  The "--More--" is erased with "\r", eight blanks and "\r".  The
 * keys are read through parser_getchar in the editor's raw mode and so
 * block: an event-loop client sets the length to 0 or supplies a getchar
 * hook that may block on its own stream.
 *
 * Filters: a line "command | include RE | exclude RE | begin RE | count"
 * runs the command with its output filtered line by line (POSIX extended
 * expressions, one word each: quote an expression with blanks; a "|" inside
 * quotes is text).  The pager sees the filtered output; the newline that
 * ends the command's own line passes unfiltered.
 * ------------------------------------------------------------------------ */
typedef struct parser_pager parser_pager_t;

/* Page length that follows the terminal's rows, read at every page. */
#define PARSER_PAGER_SCREEN (-1)

/* A pager with the length PARSER_PAGER_SCREEN, paging where descriptors 0
 * and 1 are terminals; null when memory is short.  Release it with
 * parser_pager_destroy. */
CLIPARSE_API parser_pager_t *parser_pager_create(void);
CLIPARSE_API void parser_pager_destroy(parser_pager_t *pager);
/* Rows of a page, the --More-- row included: 0 turns paging off (as
 * "terminal length 0" does), PARSER_PAGER_SCREEN follows the screen. */
CLIPARSE_API void parser_pager_set_length(parser_pager_t *pager, int rows);
/* Whether the output is a terminal: paging applies only to one (a client
 * with its own I/O hooks says so for its stream). */
CLIPARSE_API void parser_pager_set_terminal(parser_pager_t *pager,
                                            int is_terminal);
/* The I/O vector the pager takes over: parser_io unless a layer with
 * vectors of its own (a session's) names one; null gives parser_io back. */
CLIPARSE_API void parser_pager_set_vector(parser_pager_t *pager,
                                          parser_io_vector_t *vector);
/* Routes the library's output through the pager until parser_pager_end,
 * which puts the vector back as it was and ends the filters; the output
 * goes on through that vector.  Calls nest. */
CLIPARSE_API void parser_pager_begin(parser_pager_t *pager);
CLIPARSE_API void parser_pager_end(parser_pager_t *pager);
/* editor_read_and_parse with filters and paging: '?' and TAB after a "|"
 * list and complete the filters, '?' after a complete command lists "|";
 * a bad filter or expression prints its message and runs nothing.  Returns
 * the parse status, as editor_read_and_parse does. */
CLIPARSE_API int parser_pager_read_and_parse(parser_pager_t *pager,
                                             parser_config_t *context,
                                             editor_config_t *editor);
/* The same for a whole line without the editor; failures are reported as
 * editor_show_parse_error reports them.  Returns the parse status. */
CLIPARSE_API int parser_pager_parse_line(parser_pager_t *pager,
                                         const char *line,
                                         parser_config_t *context);

/* ------------------------------------------------------------------------
 * Sessions: modes, command files, and many sessions in one process
 *
 * A session is one user's shell: a stack of modes over grammars, a prompt
 * built from a host name and the mode, and settings of its own (I/O hooks,
 * trace level, logging switch, terminal descriptor).  While a session is
 * current on a thread (parser_session_activate, and every parser_session_
 * call that reads or parses), parser_getchar, parser_putchar,
 * parser_vprintf, the trace, the logging switch, parser_debug and the
 * editor's terminal calls use the session's settings; with no current
 * session they use the process-wide ones (parser_io, parser_debug_level,
 * parser_log_cmds, descriptor 0) exactly as before.  Nothing here is used
 * unless a client calls it.
 * ------------------------------------------------------------------------ */

#define PARSER_SESSION_MODE_DEPTH 8  /* modes on one session's stack */
#define PARSER_SESSION_PROMPT_SIZE 64 /* prompt text, NUL included */

/* One mode, static client data (a grammar compiler may emit a table of
 * them).  The prompt is the host name followed by `prompt`. */
typedef struct parser_mode {
    const char *name;                   /* e.g. "config-if" */
    const char *prompt;                 /* suffix, e.g. "(config-if)#" */
    const parser_tree_t *tree;          /* the mode's grammar */
    const struct parser_mode *parent;   /* entered above it, exit returns
                                         * there; null: above the top */
    const struct parser_mode *fallback; /* tried when a line fails; or null */
    const struct parser_mode *end;      /* end and end_char return to its
                                         * deepest frame; null, or not on
                                         * the stack: the base mode */
} parser_mode_t;

/* What the I/O, trace and logging calls consult while the session is
 * current.  A client may write these fields directly. */
typedef struct parser_session_settings {
    parser_io_vector_t io; /* null hook: tty_fd if set, else stdin/stdout */
    int32_t debug_level;   /* the session's trace level */
    int32_t log_cmds;      /* the session's console-command logging */
    int32_t tty_fd;        /* the session's terminal; -1: none.  A read of
                            * it that a signal interrupts gives 0, no key
                            * yet */
    int32_t end_char;      /* ends the line, then the mode as
                            * parser_session_end_mode does (26,
                            * Control-Z, by default; 0: off) */
    int32_t end_seen;      /* library: end_char ended the last line */
    int32_t output_error;  /* library: the session's sticky output error
                            * (parser_output_error while it is current) */
    int32_t flags;         /* PARSER_SESSION_ flags below */
    uint32_t output_limit; /* bytes the output queue holds at most
                            * (PARSER_SESSION_OUTPUT_LIMIT by default) */
} parser_session_settings_t;

/* Session flags (settings.flags).  parser_session_init sets
 * PARSER_SESSION_SKIP_COMMENTS and PARSER_SESSION_TERMINAL_KEYS. */
#define PARSER_SESSION_SKIP_COMMENTS 1 /* a typed line whose first non-blank
                                        * is '!' or '#' is skipped, as in a
                                        * command file */
#define PARSER_SESSION_TERMINAL_KEYS 2 /* at the first read with a tty_fd,
                                        * the editor's erase, word-erase and
                                        * kill keys are taken from that
                                        * terminal, or for a socket are DEL
                                        * and ^H, ^W and ^U (and
                                        * PARSER_SESSION_CRLF is set); the
                                        * flag is then cleared */
#define PARSER_SESSION_CRLF 8          /* each newline written to tty_fd
                                        * goes as CR LF, as a network
                                        * virtual terminal wants */
#define PARSER_SESSION_HOLD_OUTPUT 4   /* output waits in the queue for
                                        * parser_session_flush (a poll
                                        * loop's) instead of being written
                                        * at the end of each session call and
                                        * before each key read */
#define PARSER_SESSION_OUTPUT_LIMIT 65536

/* One entry of the mode stack. */
typedef struct parser_session_frame {
    const parser_mode_t *mode;
    void *value; /* the client's value for the mode (an interface, ...) */
} parser_session_frame_t;

/* A session: allocate it (one per user), call parser_session_init.  The
 * fields after `user` are the library's. */
typedef struct parser_session {
    parser_session_settings_t settings;
    parser_config_t *context; /* the session's parse context */
    editor_config_t *editor;  /* its editor, or null (command files only) */
    const char *host;         /* host name of the prompt; null: none */
    void *user;               /* free for the client */
    parser_session_frame_t modes[PARSER_SESSION_MODE_DEPTH];
    int32_t depth;            /* modes on the stack, the base mode included */
    uint32_t mode_changes;    /* raised by every enter and exit */
    parser_pager_t *pager;    /* parser_session_set_pager, or null */
    char prompt[PARSER_SESSION_PROMPT_SIZE];
    char *output;             /* the output queue (null while empty) */
    uint32_t output_length;   /* bytes waiting in it */
    uint32_t output_size;
    int32_t output_discarding; /* the running command's rest is dropped */
    uint32_t output_discarded; /* bytes dropped so far */
    int32_t paging;           /* rows a page while output waits at --More--
                               * (a held session's pager), or 0 */
    uint32_t output_release;  /* while paging: the bytes that may go */
    uint32_t output_end;      /* while paging: the end of the command's */
} parser_session_t;

/* Prepares a session over a context and an editor (may be null) with the
 * base mode `base` (its tree becomes the context's tree).  The settings
 * start as a copy of the process-wide ones, with no terminal and
 * Control-Z as end_char.  Returns 0, or -1 when context, base or its tree
 * is null. */
CLIPARSE_API int parser_session_init(parser_session_t *session,
                                     parser_config_t *context,
                                     editor_config_t *editor,
                                     const parser_mode_t *base);
/* Gives the session a pager of its own (null: none; the client keeps and
 * destroys it): the session's lines then take output filters and their
 * output pages, through the session's own vector and on its terminal. */
CLIPARSE_API void parser_session_set_pager(parser_session_t *session,
                                           parser_pager_t *pager);
/* Sets the host name (not copied) and rebuilds the prompt. */
CLIPARSE_API void parser_session_set_host(parser_session_t *session,
                                          const char *host);
/* Makes the session current on the calling thread (null: none); returns
 * the session that was current before. */
CLIPARSE_API parser_session_t *parser_session_activate(
    parser_session_t *session);
/* The session current on the calling thread, or null.  Actions find their
 * session (and its mode value) through it. */
CLIPARSE_API parser_session_t *parser_session_current(void);

/* Mode stack.  enter pushes the mode above its parent (when the parent is
 * on the stack, the frames above its deepest one go first), giving 0, or
 * -1 when the stack is full or the mode has no tree; exit pops one (0, or
 * -1 at the base mode, which stays); end returns to the current mode's
 * `end` when that is on the stack, otherwise to the base mode.  Each
 * rebuilds the prompt and points the context at the mode. */
CLIPARSE_API int parser_session_enter_mode(parser_session_t *session,
                                           const parser_mode_t *mode,
                                           void *value);
CLIPARSE_API int parser_session_exit_mode(parser_session_t *session);
CLIPARSE_API void parser_session_end_mode(parser_session_t *session);
/* The current mode and its value. */
CLIPARSE_API const parser_mode_t *parser_session_mode(
    const parser_session_t *session);
CLIPARSE_API void *parser_session_mode_value(const parser_session_t *session);
/* End-of-line actions on the current session: enter the mode given as the
 * action argument (value null), exit one mode, end the mode (as
 * parser_session_end_mode). */
CLIPARSE_API void parser_session_enter_action(parser_config_t *context,
                                              parser_results_t *results,
                                              void *mode);
CLIPARSE_API void parser_session_exit_action(parser_config_t *context,
                                             parser_results_t *results,
                                             void *arg);
CLIPARSE_API void parser_session_end_action(parser_config_t *context,
                                            parser_results_t *results,
                                            void *arg);

/* Parses a line in the current mode.  A line that makes no command there
 * (a syntax error or an incomplete line; an ambiguous word is the mode's
 * answer) is tried in the mode's fallback, then in its fallback, each run
 * as if the stack were cut back to that mode: a mode it enters is entered
 * from there, otherwise the session stays in its mode.  A fallback that
 * runs the line or refuses one of its values answers; when all fail, the
 * context describes the mode's own attempt.  Prints nothing itself.
 * Returns the parse status of the attempt that answers. */
CLIPARSE_API int parser_session_parse_line(parser_session_t *session,
                                           const char *line);
/* editor_read_and_parse and editor_read_and_parse_async for a session
 * with an editor: the same reading, history, messages and logging, the
 * line parsed with parser_session_parse_line (through the session's pager,
 * when it has one: filters, and pages in the synchronous read), then
 * end_char handled.  They return what the editor's calls return. */
CLIPARSE_API int parser_session_read_and_parse(parser_session_t *session);
CLIPARSE_API int parser_session_read_and_parse_async(
    parser_session_t *session, int *new_line);

/* Flags of parser_session_run_file. */
#define PARSER_RUN_STOP_AT_ERROR 1 /* stop after the first failing line */
#define PARSER_RUN_ECHO 2          /* write prompt and line before each run */

/* Runs a stream of commands as the session would: blank lines and lines
 * whose first non-blank is '!' or '#' are skipped, modes are followed, and
 * each failing line is reported as "NAME:LINE: message at 'word'"; a line
 * longer than the context's buffer (or the editor's line_max) is reported
 * and not run.  Returns the number of failed lines (-1 when memory for a
 * line is short and nothing ran).  The modes stay as the stream left them. */
CLIPARSE_API int parser_session_run_file(parser_session_t *session,
                                         FILE *stream, const char *name,
                                         int flags);
/* Ends the command file the session is running once the current line is
 * done: no further line is read, and parser_session_run_file returns the
 * lines failed so far.  An action that leaves the session (`exit` in the
 * base mode) calls it, so that a file stops there as a shell script stops
 * at `exit`.  With files nested (an action running one), it stops the
 * innermost run when that is the session's; with none running it does
 * nothing. */
CLIPARSE_API void parser_session_stop_file(parser_session_t *session);

/* The output queue.  While a session with a terminal descriptor
 * (settings.tty_fd) is current, what it writes without an output hook is
 * gathered in its queue (allocated when output comes, freed when it has
 * all gone) and written in bursts: when the queue is full, before each key
 * read and when the session stops being current (each session call's
 * end), or only by parser_session_flush and when the queue is full under
 * PARSER_SESSION_HOLD_OUTPUT.  A write that the descriptor refuses for now
 * (a non-blocking socket whose peer does not read: EAGAIN) leaves the rest
 * queued; when the queue is full and the descriptor takes nothing, the rest
 * of the running command's output (up to the next line parsed) is
 * discarded, marked by one notice, "% Output discarded: the client is not
 * reading", on a line of its own, and counted (the notices go past the
 * bound up to twice output_limit, then are left out: a peer that sends
 * commands and never reads cannot grow the queue further).  Nothing blocks but the
 * write to a blocking descriptor, as without a queue. */

/* Paging in a held session: with a pager whose paging is on (a length of
 * 2 rows or more, set with parser_pager_set_length; the terminal flag),
 * the command runs to its end and its output waits in the
 * queue, released a page at a time: the first page and "--More--" at once,
 * then as keys arrive through parser_session_read_and_parse_async, which
 * takes them while output waits: space gives a page, Enter a line, q or ^C
 * (or the end of input) discard the rest of the command's output; other
 * keys ring the bell.  The prompt written after the command follows the
 * last page.  (The synchronous read pages as before, waiting at
 * --More--.) */

/* Writes what the session's descriptor takes of its queue now: 0 when
 * nothing is pending, or -1 with errno: EAGAIN when output is still pending,
 * another errno when the write failed (the queue is then dropped and the
 * error becomes the session's sticky output error). */
CLIPARSE_API int parser_session_flush(parser_session_t *session);
/* Bytes waiting in the session's queue for the descriptor (0: none; what
 * waits for a key at --More-- does not count): a poll loop waits for its
 * descriptor to be writable while this is not 0. */
CLIPARSE_API size_t parser_session_output_pending(
    const parser_session_t *session);
/* Bytes of output discarded for a peer that did not read, in all. */
CLIPARSE_API size_t parser_session_output_discarded(
    const parser_session_t *session);
/* Frees what the session holds (its output queue, whose pending output is
 * dropped); call it before the session's memory goes.  The session may be
 * used again afterwards. */
CLIPARSE_API void parser_session_cleanup(parser_session_t *session);

/* The session's terminal (settings.tty_fd, descriptor 0 when -1): save and
 * raw mode (with an end_char, the terminal's suspend character is also
 * switched off so that Control-Z reaches the session), restore, and its
 * window size into the editor; the results of the editor's calls, or -1
 * for a session without an editor. */
CLIPARSE_API int parser_session_tty_raw(parser_session_t *session);
CLIPARSE_API int parser_session_tty_restore(parser_session_t *session);
CLIPARSE_API int parser_session_set_screen(parser_session_t *session);

/* ------------------------------------------------------------------------
 * Kept for compatibility
 *
 * Calls and a setting that do nothing for the library itself, kept so
 * that old clients still build and link unchanged; new code needs none of
 * them.  (The cleanup operations of the types whose results own nothing
 * do nothing too, but they fill rows of PARSER_NODE_OPS and stay with the
 * node-type operations.)
 * ------------------------------------------------------------------------ */

/* A flag kept for the client: the library stores and returns it and reads
 * it nowhere else; parser_init sets it to 0. */
CLIPARSE_API extern int32_t parser_fips_flag;
CLIPARSE_API void parser_set_fips_flag(int flag);
CLIPARSE_API int parser_get_fips_flag(void);
/* The check once made when Enter ends a line with complete2_key set:
 * changes nothing and returns 1. */
CLIPARSE_API int editor_check_for_enter_key(parser_config_t *context,
                                            editor_config_t *editor);

#ifdef __cplusplus
}
#endif

#endif /* CLIPARSE_H */
