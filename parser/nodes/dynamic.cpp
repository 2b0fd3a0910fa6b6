// The dynamic node type and the building of a generated subtree from a
// client's entries.
// May call: the client's dynamic callbacks and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "nodes/nodes_private.h"

namespace {

// Each request on a dynamic node goes to the callback table its record points to, arguments
// unchanged. A missing parse, expand or help callback is reported as an error, while a missing
// debug callback is passed over. The subtree builder works apart from these: it checks the
// entries, lays out one zeroed block, copies the entries in and chains a keyword node to each
// copy.
const char kBadCallbacks[] = "Required function pointers are invalid.";

// A null node gives null, which the callers handle like a node without a table. The cast relies on
// the node being a dynamic record.
const parser_dynamic_ops_t *dynamic_callbacks(const parser_node_t *node) {
    return node != nullptr
               ? reinterpret_cast<const parser_dynamic_node_t *>(node)
                     ->callbacks
               : nullptr;
}

// A generated subtree is one allocation: this header, then the keyword
// nodes, then the copy of the entries they point into.
struct GeneratedHeader {
    parser_dyn_subtree_node_t node;
    parser_subtree_t subtree;
};

// Rounds up by integer division, so 50 at alignment 8 gives 57 / 8 * 8 = 56, and 48 stays 48.
size_t align_up(size_t size, size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

// One entry with an empty keyword or help text refuses the whole list, as does an empty list.
bool entries_are_valid(uint32_t count, const parser_dyn_entry_t *entries) {
    if (count == 0 || entries == nullptr)
        return false;
    for (uint32_t i = 0; i < count; i++)
        if (entries[i].keyword[0] == '\0' || entries[i].help[0] == '\0')
            return false;
    return true;
}

// The node borrows its texts from the entry, so the entry must live as long as the node.
void set_up_keyword(parser_keyword_node_t *kw, const parser_dyn_entry_t *entry,
                    const parser_node_t *alternative, int32_t ignore_case) {
    kw->node.type = PARSER_NODE_KEYWORD;
    kw->node.next = nullptr;
    kw->node.alternative = alternative;
    kw->node.help = entry->help;
    kw->node.level = 0;
    kw->keyword = entry->keyword;
    kw->hidden = 0;
    kw->save_result = entry->save_result;
    kw->result_value = entry->result_value;
    kw->ignore_case = ignore_case;
}

}  // namespace

int parser_sub_parse_dynamic(const char *word, const parser_node_t *node,
                             parser_config_t *context,
                             parser_results_t *results, int *match) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    if (ops == nullptr || ops->parse == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return ops->parse(word, node, context, results, match);
}

const char *parser_sub_expand_dynamic(const char *word,
                                      const parser_node_t *node,
                                      parser_config_t *context, int *match) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    // Unlike parse, a missing callback here still leaves a partial match, with nothing to
    // complete.
    if (ops == nullptr || ops->expand == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        *match = PARSER_MATCH_PARTIAL;
        return nullptr;
    }
    return ops->expand(word, node, context, match);
}

void parser_sub_display_help_dynamic(const parser_node_t *node,
                                     parser_config_t *context) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    if (ops == nullptr || ops->display_help == nullptr) {
        parser_error(context, "%s", kBadCallbacks);
        return;
    }
    ops->display_help(node, context);
}

void parser_sub_display_debug_dynamic(const parser_node_t *node) {
    const parser_dynamic_ops_t *ops = dynamic_callbacks(node);
    if (ops != nullptr && ops->display_debug != nullptr)
        ops->display_debug(node);
}

// Returns null without a message on a null template, bad entries or lack of memory. The template
// is only read, but the context must not be null.
parser_node_t *parser_construct_dyn_subtree(const parser_node_t *tmpl,
                                            parser_config_t *context,
                                            uint32_t count,
                                            const parser_dyn_entry_t *entries) {
    if (tmpl == nullptr || !entries_are_valid(count, entries))
        return nullptr;
    size_t nodes_at =
        align_up(sizeof(GeneratedHeader), alignof(parser_keyword_node_t));
    // With a 100-byte header, three 72-byte nodes and alignment 8, the nodes start at 104 and the
    // entries at 104 + 216 = 320.
    size_t entries_at =
        align_up(nodes_at + sizeof(parser_keyword_node_t) * count,
                 alignof(parser_dyn_entry_t));
    size_t size = entries_at + sizeof(parser_dyn_entry_t) * count;
    char *block = static_cast<char *>(calloc(1, size));
    if (block == nullptr)
        return nullptr;
    auto *header = reinterpret_cast<GeneratedHeader *>(block);
    auto *keywords =
        reinterpret_cast<parser_keyword_node_t *>(block + nodes_at);
    auto *copy = reinterpret_cast<parser_dyn_entry_t *>(block + entries_at);
    // The nodes point into this copy, so the caller may reuse its array afterwards.
    memcpy(copy, entries, sizeof(parser_dyn_entry_t) * count);
    // Fixed at building time: a later change of alt_syntax does not reach these nodes.
    int32_t ignore_case = context->alt_syntax == 1 ? 0 : 1;
    for (uint32_t i = 0; i < count; i++) {
        // The texts stay terminated even when a client filled them up.
        copy[i].keyword[PARSER_DYN_KEYWORD_SIZE - 1] = '\0';
        copy[i].help[PARSER_DYN_HELP_SIZE - 1] = '\0';
        // Three entries chain 0 to 1 to 2 to null; only the next node's address is taken, so it
        // need not be filled yet.
        const parser_node_t *alternative =
            i + 1 < count ? &keywords[i + 1].node : nullptr;
        set_up_keyword(&keywords[i], &copy[i], alternative, ignore_case);
    }
    // The whole record is copied first, since the assignments below must override the template's
    // values.
    header->node = *reinterpret_cast<const parser_dyn_subtree_node_t *>(tmpl);
    header->node.node.type = PARSER_NODE_DYN_SUBTREE;
    header->node.generated = 1;
    // Points into the same block, so a bytewise copy of the header would still refer to this one.
    header->node.subtree = &header->subtree;
    header->subtree.root = &keywords[0].node;
    header->subtree.id = PARSER_DYN_SUBTREE_ID;
    return &header->node.node;
}
