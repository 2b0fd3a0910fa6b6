/*
 * cliparse_grammar.h - load a grammar written in the cliparse grammar
 * language (.cli) at run time.
 *
 * libcliparse-grammar reads the same language as the compiler cliparse-gen,
 * with the same front end and the same messages, and builds the node records
 * in memory instead of writing them out as C.  The callbacks a grammar names
 * (actions, dynamic node callbacks, generators, node-type operations) come
 * from a table of named symbols.  It is meant for tests, tools and clients
 * that read their command set from a file; a device that knows its commands
 * at build time compiles them with cliparse-gen and does without this
 * library (and its C++ run time).
 *
 * The header is valid C99 and C++.
 */
#ifndef CLIPARSE_GRAMMAR_H
#define CLIPARSE_GRAMMAR_H

#include <stddef.h>

#include "cliparse.h"

#if defined(__GNUC__) || defined(__clang__)
#define CLIPARSE_GRAMMAR_API __attribute__((visibility("default")))
#else
#define CLIPARSE_GRAMMAR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Severities of the findings, the same numbers as the tree checker's. */
#define CLIPARSE_GRAMMAR_ERROR 1
#define CLIPARSE_GRAMMAR_WARNING 2
/* What the loader did on the author's behalf (a dynamic node placed after
 * the other nodes of its list); it fails nothing. */
#define CLIPARSE_GRAMMAR_NOTE 3

typedef struct cliparse_grammar cliparse_grammar_t;

/* One named callback.  A grammar names an action after `->`, dynamic node
 * callbacks in `dynamic x = name`, a generator in `generator x = name` and
 * node-type operations in `nodetype x { parse = name }`; each name is looked
 * up here and the member of its kind is used (for an operation, the member
 * of `operations` in that operation's slot).  The library's own callbacks
 * need no entry: parser_session_enter_action, parser_session_exit_action,
 * parser_session_end_action, parser_debug and the node types' operations
 * (parser_sub_parse_string, ...) are known by their names, as the compiler
 * knows them; an entry of the same name comes first. */
typedef struct cliparse_symbol {
    const char *name;
    parser_action_t action;
    const parser_dynamic_ops_t *dynamic;
    parser_generate_t generate;
    parser_node_ops_t operations;
} cliparse_symbol_t;

#define CLIPARSE_NO_OPERATIONS { NULL, NULL, NULL, NULL, NULL }
#define CLIPARSE_ACTION(name, fn) { name, fn, NULL, NULL, CLIPARSE_NO_OPERATIONS }
#define CLIPARSE_DYNAMIC(name, ops) { name, NULL, ops, NULL, CLIPARSE_NO_OPERATIONS }
#define CLIPARSE_GENERATOR(name, fn) { name, NULL, NULL, fn, CLIPARSE_NO_OPERATIONS }
#define CLIPARSE_PARSE_OPERATION(name, fn) { name, NULL, NULL, NULL, { fn, NULL, NULL, NULL, NULL } }

/* Receives each finding: the file, line and column it is about (line 0
 * when it is about a whole file) and a fixed English sentence. */
typedef void cliparse_grammar_report_fn(int severity, const char *file, int line,
                                        int column, const char *message, void *arg);

/* Reads a grammar, from `text` (length bytes) when text is not null and
 * otherwise from the file at `path`; `path` names the text in messages and
 * `include` statements are read relative to it.  Included files must lie
 * in the folder of `path` (the current folder when it names none) or
 * below it, by their real paths (symbolic links resolved); an include
 * elsewhere is an error.  Findings go to `report`, or, when it is null, to
 * standard error as "file:line:column: error: ...".  Returns the grammar,
 * or null when there was any error (an unknown callback name included) or
 * memory ran short. */
CLIPARSE_GRAMMAR_API cliparse_grammar_t *cliparse_grammar_load(
    const char *path, const char *text, size_t length,
    const cliparse_symbol_t *symbols, size_t symbol_count,
    cliparse_grammar_report_fn *report, void *arg);
/* cliparse_grammar_load with the includes' folder named: every included
 * file's real path must lie inside `include_folder` ("/" lets them come
 * from anywhere; a folder that does not exist admits none), and with
 * `include_folder` null every `include` statement is an error, so that a
 * grammar from outside reads nothing but itself. */
CLIPARSE_GRAMMAR_API cliparse_grammar_t *cliparse_grammar_load_confined(
    const char *path, const char *text, size_t length,
    const cliparse_symbol_t *symbols, size_t symbol_count,
    cliparse_grammar_report_fn *report, void *arg, const char *include_folder);

/* The tree of a mode, or null when the grammar has no such mode. */
CLIPARSE_GRAMMAR_API const parser_tree_t *cliparse_grammar_tree(
    const cliparse_grammar_t *grammar, const char *mode);
/* The prompt text of a mode, or null when it names none. */
CLIPARSE_GRAMMAR_API const char *cliparse_grammar_prompt(
    const cliparse_grammar_t *grammar, const char *mode);
/* The name of the mode a mode's `end` returns to (`mode config end exec`),
 * for its parser_mode_t.end; null when it names none (or no such mode). */
CLIPARSE_GRAMMAR_API const char *cliparse_grammar_end_mode(
    const cliparse_grammar_t *grammar, const char *mode);
/* The modes in the order of the file. */
CLIPARSE_GRAMMAR_API size_t cliparse_grammar_mode_count(
    const cliparse_grammar_t *grammar);
CLIPARSE_GRAMMAR_API const char *cliparse_grammar_mode_name(
    const cliparse_grammar_t *grammar, size_t index);
/* Releases the grammar and every record of it (null is ignored). */
CLIPARSE_GRAMMAR_API void cliparse_grammar_free(cliparse_grammar_t *grammar);

#ifdef __cplusplus
}
#endif

#endif /* CLIPARSE_GRAMMAR_H */
