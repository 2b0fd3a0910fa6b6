// Expansion counting and maximal expansion: the candidates for a word in a
// list, subtrees included, and their common prefix.
// May call: the engine's list walk, node operations through the operations
// table, and the output services.

#include <string.h>

#include "cliparse.h"
#include "help/help_private.h"

namespace {

const char *expansion_node_expand(const char *word, const parser_node_t *node,
                                  parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    return engine_ops(context, node).expand(word, node, context, match);
}

// One node's answer, with its trace tag.  A subtree whose list would lie at
// the depth limit is not entered: it answers as a subtree that refuses the
// word.
int expansion_answer(const char *word, const parser_node_t *node,
                     parser_config_t *context, int depth, const char **text) {
    int kind = PARSER_MATCH_NONE;
    *text = expansion_node_expand(word, node, context, &kind);
    if (kind == PARSER_MATCH_SUBTREE &&
        depth + 1 >= engine_expansion_depth_limit)
        kind = PARSER_MATCH_NONE;
    static const char *const kTags[] = {nullptr, "[matched] ",
                                        "[possible match] ", "[no match] ",
                                        "[subtree] "};
    if (base_trace(5) && kind >= PARSER_MATCH_EXACT &&
        kind <= PARSER_MATCH_SUBTREE)
        parser_printf("%s", kTags[kind]);
    return kind;
}

// The quiet walk's pass over keywords (engine_walk_list's skip): from a
// node on, the first one the walk must visit.  The keywords passed over
// would have expanded the word to nothing; `refused` is raised for each
// the context may see, before the next visit.  A keyword it stops at is
// taken: its expansion is exact, and its text.  The grammar's rows, the
// level and the trace (traced, every node is visited for its trace lines)
// are read at every pass, as each visit would read them.
class ExpansionPass {
public:
    ExpansionPass(const char *word, const parser_config_t *context,
                  int *refused)
        : word_(word), context_(context), refused_(refused) {}

    const parser_node_t *next(const parser_node_t *node) {
        taken_ = nullptr;
        if (base_trace(5))
            return node;
        int passed = 0;
        int match = 0;
        node = nodes_node_types.keyword->first_to_expand(
            word_, node, context_->tree->ops, context_->level, &passed, &match);
        *refused_ += passed;
        if (match != 0)
            taken_ = node;
        return node;
    }
    // The text of a node the pass took (exact), else null.
    const char *taken_text(const parser_node_t *node) const {
        return node == taken_ && node != nullptr
                   ? nodes_node_types.keyword->text(node)
                   : nullptr;
    }

private:
    const char *word_;
    const parser_config_t *context_;
    int *refused_;
    const parser_node_t *taken_ = nullptr;
};

// What a walk does with each answer: on_answer(node, kind, text), called
// through one pointer so that the walk is built once.
class AnswerSink {
public:
    template <typename OnAnswer>
    explicit AnswerSink(const OnAnswer &on_answer)
        : call_(&call_as<OnAnswer>), on_answer_(&on_answer) {}
    void operator()(const parser_node_t *node, int kind,
                    const char *text) const {
        call_(on_answer_, node, kind, text);
    }

private:
    template <typename OnAnswer>
    static void call_as(const void *on_answer, const parser_node_t *node,
                        int kind, const char *text) {
        (*static_cast<const OnAnswer *>(on_answer))(node, kind, text);
    }
    void (*call_)(const void *, const parser_node_t *, int, const char *);
    const void *on_answer_;
};

// One expansion walk: the word, the trace label of each node and the trace
// heading of each list (or null).
struct ExpansionWalk {
    const char *word;
    parser_config_t *context;
    const char *label;
    const char *heading;
    int *refused;  // raised for every visible node passed over
    AnswerSink on_answer;
};

// Gives on_answer(node, kind, text) the answer of every node the context
// may see in the list and, through the subtrees among them, in the nested
// lists, down to the depth limit.
void expansion_walk(const ExpansionWalk &walk, const parser_node_t *list,
                    int depth) {
    const AnswerSink &on_answer = walk.on_answer;
    parser_config_t *context = walk.context;
    if (walk.heading != nullptr && base_trace(5))
        parser_printf("%s", walk.heading);
    ExpansionPass pass(walk.word, context, walk.refused);
    auto visit = [&](const parser_node_t *node) {
        if (const char *taken = pass.taken_text(node)) {
            on_answer(node, PARSER_MATCH_EXACT, taken);
            return true;
        }
        if (base_trace(5))
            parser_printf("%s", walk.label);
        if (node->level > context->level) {
            if (base_trace(5))
                parser_printf("[security violation]\n");
            return true;
        }
        const char *text = nullptr;
        int kind = expansion_answer(walk.word, node, context, depth, &text);
        if (kind == PARSER_MATCH_SUBTREE)
            expansion_walk(walk, engine_subtree_root(node), depth + 1);
        else
            on_answer(node, kind, text);
        if (base_trace(5))
            engine_ops(context, node).display_debug(node);
        return true;
    };
    engine_walk_list(list, context, visit, [&](const parser_node_t *node) {
        return pass.next(node);
    });
}

int expansion_non_negative(int32_t count) { return count > 0 ? count : 0; }

// A dynamic head answers for its whole list through the context's counts.
// One above the context's level is as invisible as any privileged node.
void count_dynamic_head(const char *word, const parser_node_t *head,
                        parser_config_t *context, int *no_match, int *match,
                        int *possible) {
    context->dyn_exact = 0;
    context->dyn_no_match = 0;
    context->dyn_possible = 0;
    if (head->level > context->level) {
        if (base_trace(5))
            parser_printf("count_expansions: [security violation]\n");
        return;
    }
    int kind = PARSER_MATCH_NONE;
    expansion_node_expand(word, head, context, &kind);
    *match = expansion_non_negative(context->dyn_exact);
    *no_match = expansion_non_negative(context->dyn_no_match);
    *possible = expansion_non_negative(context->dyn_possible);
    if (*match == 1 || (*match == 0 && *possible == 1)) {
        *match = 1;
        context->expansion_match = head;
    }
}

// State of one maximal-expansion walk: the buffer and whether an exact
// candidate has filled it yet.
struct MaximalWalk {
    char *buffer;
    size_t size;
    bool started;
};

// Cuts the buffer to the common prefix of its text and `text`; the first
// candidate of the walk is copied instead.
void maximal_take(MaximalWalk *walk, const char *text) {
    if (!walk->started) {
        walk->started = true;
        size_t n = strlen(text);
        if (n > walk->size - 1)
            n = walk->size - 1;
        memcpy(walk->buffer, text, n);
        walk->buffer[n] = '\0';
        return;
    }
    size_t i = 0;
    while (walk->buffer[i] != '\0' && walk->buffer[i] == text[i])
        i++;
    walk->buffer[i] = '\0';
}

// The common prefix of the candidates a dynamic head left in the context,
// reading no more of them than the context holds.
void maximal_dynamic_head(const parser_node_t *head,
                          const parser_config_t *context, MaximalWalk *walk) {
    if (head->level > context->level)
        return;
    int count = expansion_non_negative(context->dyn_possible);
    if (count > PARSER_MAX_CANDIDATES)
        count = PARSER_MAX_CANDIDATES;
    for (int i = 0; i < count; i++)
        if (context->dyn_candidates[i] != nullptr)
            maximal_take(walk, context->dyn_candidates[i]);
}

}  // namespace

void count_list_expansions(const char *word, const parser_node_t *list,
                           parser_config_t *context, int *no_match, int *match,
                           int *possible, int depth) {
    auto count = [&](const parser_node_t *node, int kind, const char *) {
        if (kind == PARSER_MATCH_NONE) {
            ++*no_match;
        } else if (kind == PARSER_MATCH_EXACT) {
            if (*match == 0)
                context->expansion_match = node;
            ++*match;
        } else if (kind == PARSER_MATCH_PARTIAL) {
            ++*possible;
        }
    };
    ExpansionWalk walk = {word,    context,  "count_expansions: ",
                          nullptr, no_match, AnswerSink(count)};
    expansion_walk(walk, list, depth);
}

// The common prefix of every exact candidate's text, subtrees included.
void maximal_expand_list(const char *word, const parser_node_t *list,
                         parser_config_t *context, char *buffer, size_t size,
                         int depth) {
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = '\0';
    MaximalWalk prefix = {buffer, size, false};
    int refused = 0;
    auto take = [&](const parser_node_t *, int kind, const char *text) {
        if (kind != PARSER_MATCH_EXACT)
            return;
        // An exact answer without text offers nothing to complete.
        if (text != nullptr)
            maximal_take(&prefix, text);
        if (base_trace(5))
            parser_printf("expansion = '%s'\n", buffer);
    };
    ExpansionWalk walk = {word,
                          context,
                          "maximal_expand: ",
                          "*** maximal expansions:\n",
                          &refused,
                          AnswerSink(take)};
    expansion_walk(walk, list, depth);
}

// Counts the candidates for the context's word in a list (a dynamic head
// answers for its list); returns the single exact one, or null.
const parser_node_t *parser_count_expansions(const char *word,
                                             const parser_node_t *list,
                                             parser_config_t *context,
                                             int *no_match, int *match,
                                             int *possible) {
    *no_match = 0;
    *match = 0;
    *possible = 0;
    context->expansion_match = nullptr;
    if (base_trace(4))
        parser_printf("*** counting expansions:\n");
    if (list != nullptr && context->tree != nullptr) {
        if (list->type == PARSER_NODE_DYNAMIC)
            count_dynamic_head(word, list, context, no_match, match, possible);
        else
            count_list_expansions(word, list, context, no_match, match,
                                  possible);
    }
    if (base_trace(4))
        parser_printf(
            "count_expansions: result: %d matches, %d possible, %d not\n",
            *match, *possible, *no_match);
    return *match == 1 ? context->expansion_match : nullptr;
}

const char *parser_expand_node(const char * /*word*/, const parser_node_t *node,
                               parser_config_t *context, int *match) {
    *match = PARSER_MATCH_NONE;
    if (node == nullptr || context->tree == nullptr ||
        node->level > context->level)
        return nullptr;
    return engine_ops(context, node)
        .expand(context->word, node, context, match);
}

// Longest text that every exact candidate of the list shares, at most
// size - 1 characters; null (buffer empty) when there is none.
char *parser_expand_maximal(const char *word, const parser_node_t *list,
                            parser_config_t *context, char *buffer,
                            size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    buffer[0] = '\0';
    if (list != nullptr && context->tree != nullptr) {
        if (list->type == PARSER_NODE_DYNAMIC) {
            MaximalWalk walk = {buffer, size, false};
            maximal_dynamic_head(list, context, &walk);
        } else {
            maximal_expand_list(word, list, context, buffer, size);
        }
    }
    return buffer[0] != '\0' ? buffer : nullptr;
}
