// Generated subtree tracking: the context's list of the headers that
// generators handed over, the holds on them and their release.
// May call: the client's generators, the list and the output services.

#include <stdlib.h>

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

// One recorded generated subtree.  `held` counts the uses of the header
// still under way: kept descents of the running parse, descents being
// tried, and walks inside the header's subtree.
struct DynSubtreeElement {
    list_node_t link;
    parser_node_t *header;
    int held;
};

int32_t dyn_id_of(const parser_node_t *node) {
    return reinterpret_cast<const parser_dyn_subtree_node_t *>(node)->dyn_id;
}

DynSubtreeElement *first_element(parser_config_t *context) {
    return static_cast<DynSubtreeElement *>(
        list_get_head(&context->dyn_subtrees));
}

DynSubtreeElement *next_element(parser_config_t *context,
                                DynSubtreeElement *element) {
    return static_cast<DynSubtreeElement *>(
        list_get_next(&context->dyn_subtrees, element));
}

DynSubtreeElement *element_of(parser_config_t *context,
                              const parser_node_t *header) {
    for (DynSubtreeElement *e = first_element(context); e != nullptr;
         e = next_element(context, e))
        if (e->header == header)
            return e;
    return nullptr;
}

void release_element(parser_config_t *context, DynSubtreeElement *element) {
    list_yank(&context->dyn_subtrees, &element->link);
    if (base_trace(6))
        parser_printf("\nDynamic Subtree Deallocated %p\n",
                      static_cast<void *>(element->header));
    free(element->header);
    free(element);
}

// Releases the headers that are not held: those of one dyn_id (all of
// them, or the first only) or, without a node, every one.
void release_unheld(parser_config_t *context, const parser_node_t *node,
                    bool first_only) {
    if (engine_dyn_subtree_nothing_recorded(context))
        return;
    DynSubtreeElement *e = first_element(context);
    while (e != nullptr) {
        DynSubtreeElement *next = next_element(context, e);
        if (e->held == 0 &&
            (node == nullptr || dyn_id_of(e->header) == dyn_id_of(node))) {
            release_element(context, e);
            if (node != nullptr && first_only)
                return;
        }
        e = next;
    }
}

}  // namespace

// After each generation at most one header per dyn_id is recorded, apart
// from headers held by the running parse.
const parser_node_t *parser_get_dynamic_subtree(const parser_node_t *node,
                                                parser_config_t *context) {
    base_help_batch_flush();  // the generator may read the help table's chain
    release_unheld(context, node, false);
    parser_generate_t generate =
        reinterpret_cast<const parser_dyn_subtree_node_t *>(node)->generate;
    parser_node_t *header = nullptr;
    if (generate == nullptr || generate(node, context, &header) != 0 ||
        header == nullptr)
        return nullptr;
    if (base_trace(6))
        parser_printf("\nDynamic Subtree Allocated %p\n",
                      static_cast<void *>(header));
    auto *element =
        static_cast<DynSubtreeElement *>(malloc(sizeof(DynSubtreeElement)));
    if (element == nullptr) {
        free(header);
        return nullptr;
    }
    element->header = header;
    element->held = 0;
    list_append(&context->dyn_subtrees, &element->link);
    return header;
}

// Headers held by a running parse are left for its clean-up.
void parser_cleanup_dyn_subtree_memory(const parser_node_t *node,
                                       parser_config_t *context) {
    release_unheld(context, node, true);
}

void engine_dyn_subtree_hold(parser_config_t *context,
                             const parser_node_t *header) {
    DynSubtreeElement *e = element_of(context, header);
    if (e != nullptr)
        e->held++;
}

void engine_dyn_subtree_unhold(parser_config_t *context,
                               const parser_node_t *header) {
    DynSubtreeElement *e = element_of(context, header);
    if (e == nullptr || e->held == 0 || --e->held != 0)
        return;
    for (DynSubtreeElement *later = next_element(context, e); later != nullptr;
         later = next_element(context, later))
        if (dyn_id_of(later->header) == dyn_id_of(e->header)) {
            release_element(context, e);
            return;
        }
}

void engine_dyn_subtree_release_holds(parser_config_t *context) {
    if (engine_dyn_subtree_nothing_recorded(context))
        return;
    for (DynSubtreeElement *e = first_element(context); e != nullptr;
         e = next_element(context, e))
        e->held = 0;
}

void engine_dyn_subtree_release_header(parser_config_t *context,
                                       const parser_node_t *header) {
    DynSubtreeElement *e = element_of(context, header);
    if (e != nullptr)
        release_element(context, e);
}
