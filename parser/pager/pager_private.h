// The pager's internal interface: the pager record, the output stages
// (filters, then pages) and the filter grammar.  Shared by the pager's files
// and reached by its tests; nothing here is exported.  The pager may call
// the editor, help, the engine and the output services below it.
#ifndef CLIPARSE_PAGER_PRIVATE_H
#define CLIPARSE_PAGER_PRIVATE_H

#include <regex.h>
#include <stddef.h>

#include "cliparse.h"
#include "editor/editor_private.h"

// The output hooks' thread-local word, in the initial-exec model: read
// without a call into the dynamic loader, so the library still needs only
// libc.
#define PAGER_THREAD_LOCAL \
    __attribute__((tls_model("initial-exec"))) thread_local

// Filter kinds, as the filter keywords store them.
enum PagerFilterKind {
    kPagerFilterInclude = 1,
    kPagerFilterExclude,
    kPagerFilterBegin,
    kPagerFilterCount
};

// A line's filters share one results block (two entries a filter, and the
// end of the line needs a free one).
constexpr int kPagerMaxFilters = (PARSER_MAX_RESULTS - 1) / 2;

// A filter's expression: at most this many bytes.
constexpr size_t kPagerMaxExpression = 256;
// The end of the form a filter is compiled in: the expression with a '\\'
// before each lone ')', and ")".
constexpr size_t kPagerFormSize = 2 * kPagerMaxExpression + 2;
constexpr int kPagerRegexFlags = REG_EXTENDED | REG_NOSUB;

struct PagerFilter {
    int kind;
    bool begun;      // begin: a line has matched
    size_t matched;  // bytes matched since the expression was compiled
    regex_t expression;
    char form[kPagerFormSize];
};

struct parser_pager {
    // Settings.
    int length;    // rows per page, --More-- included; 0 off; <0 the screen
    int terminal;  // nonzero: the output is a terminal, so paging applies
    parser_io_vector_t *vector;  // the vector the pager takes over
    // One command's run, from parser_pager_begin to parser_pager_end.
    int running;
    parser_io_vector_t *hooked;  // the vector holding the pager's hooks
    parser_io_vector_t sink;     // what it held before: the output goes on
    parser_pager_t *outer;       // the pager that was active before
    int rows;                    // lines written since the last --More--
    int limit;                   // lines allowed before the next --More--
    bool discarding;             // 'q' pressed: the rest goes nowhere
    bool output_started;         // the command has written something
    // Filters of the running command.
    PagerFilter filters[kPagerMaxFilters];
    int filter_count;
    long counted;
    char *line;  // the line being collected while filters apply
    size_t line_len;
    size_t line_cap;
    bool line_cut;  // memory ran short in this line: the rest is dropped
    // How the command part of a line is parsed: parser_parse_string when
    // null, or the parse of a layer above (a session's modes).
    int (*command_parse)(const char *line, parser_config_t *context, void *arg);
    void *command_arg;
};

// Writes one character through the pager's sink.
void pager_sink_putchar(parser_pager_t *pager, int c);
void pager_sink_write(parser_pager_t *pager, const char *text);

// The paging stage: writes one character, stopping at --More-- first when
// the page is full.
void pager_page_char(parser_pager_t *pager, int c);

// The filter stage: one character of the command's output; whole lines go
// on to the paging stage when the chain passes them.
void pager_filter_char(parser_pager_t *pager, int c);
// Ends the filter stage: the last partial line, then the count.
void pager_filter_finish(parser_pager_t *pager);
// Checks what a filter's expression may cost before it is compiled: 0 and
// the end of the form to compile in form (kPagerFormSize bytes), or the
// regcomp code of the reason it is refused.
int pager_check_expression(const char *expression, char *form);
// Compiles that form, tried from a line's start only: regcomp's result.
int pager_compile_form(regex_t *compiled, const char *form);
// Compiles one filter onto the chain; false (and a message) when the
// expression is bad or costs too much, or the chain is full.
bool pager_add_filter(parser_pager_t *pager, parser_config_t *context, int kind,
                      const char *expression);
void pager_clear_filters(parser_pager_t *pager);

// A parse of a line's filters: the parse context first, so the grammar's
// end node finds the pager from the context it is given.
struct PagerFilterParse {
    parser_config_t context;
    parser_pager_t *pager;
    parser_config_t *command;  // the command's context (its error hook)
    int base;                  // where the filters start in the line
};

// The help of "|" wherever it is listed.
constexpr char kPagerPipeHelp[] = "Output modifiers";

// The filter grammar: a lone "|" word and the filters after it.  Its root
// also steps over the words of a command, so the editor's completion and
// help keys work on a whole line with filters.
extern const parser_tree_t pager_line_tree;
// The same filters for a line that starts at its first "|".
extern const parser_tree_t pager_filter_tree;

// A whole line: its filters parsed and put on the pager, then its command
// parsed with the output through the pager.  The status; a failed filter
// parse has shown its message and leaves the context's status 5 with the
// error text pager_filters_refused (so a reporter adds no message of its
// own).  The shape of the editor's parse step, with the pager as the
// argument.
int pager_parse_command_line(const char *line, parser_config_t *context,
                             void *arg);
extern const char pager_filters_refused[];

// The pager's hooks of the editor's front end (pager may be null): the
// filter grammar for the help, completion and Enter keys after a lone "|"
// outside quotes before the cursor, and "|" in the listing of a complete
// command's level where the command may end.
const parser_tree_t *pager_key_tree(void *pager, const editor_config_t *editor);
void pager_more_help(void *pager, parser_config_t *context);

// Index of the word that starts the filters (a lone, unquoted "|") in a
// tokenised line, or -1.  raw is the line as typed.
int pager_pipe_word(const parser_config_t *context, const char *raw);

#endif  // CLIPARSE_PAGER_PRIVATE_H
