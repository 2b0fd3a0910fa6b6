// Stand-in callbacks (stand_ins.h).
#include "stand_ins.h"

#include <algorithm>
#include <iterator>

namespace cligrammar {

namespace {

// The refusal travels through the match argument, not the return value, so it is set on each call;
// the results are left untouched.
int stand_in_parse(const char *, const parser_node_t *, parser_config_t *,
                   parser_results_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return 0;
}
const char *stand_in_expand(const char *, const parser_node_t *,
                            parser_config_t *, int *match) {
    *match = PARSER_MATCH_NONE;
    return nullptr;
}
void stand_in_help(const parser_node_t *, parser_config_t *) {}
void stand_in_debug(const parser_node_t *) {}
void stand_in_cleanup(parser_result_t *, parser_config_t *) {}
void stand_in_action(parser_config_t *, parser_results_t *, void *) {}
int stand_in_generate(const parser_node_t *, parser_config_t *,
                      parser_node_t **) {
    // Nonzero is how this generator fails; the output node pointer is left unwritten, so a caller
    // must not read it.
    return 1;
}
// StandInSymbols::dynamic hands out the address of this table, so it needs static storage to
// outlive the call.
const parser_dynamic_ops_t kStandInDynamic = {stand_in_parse, stand_in_expand,
                                              stand_in_help, stand_in_debug};

// Initialised by position, so the entries must follow the member order of parser_node_ops_t.
const parser_node_ops_t kStandInRow = {stand_in_parse, stand_in_expand,
                                       stand_in_help, stand_in_debug,
                                       stand_in_cleanup};

}  // namespace

// The actions cliparse.h declares, and its node types' operations for one
// slot: the compiler names them, the loader calls them.
bool library_action(const std::string &name, parser_action_t *out) {
    static const struct {
        const char *name;
        parser_action_t action;
    } kActions[] = {
        {"parser_debug", parser_debug},
        {"parser_session_enter_action", parser_session_enter_action},
        {"parser_session_exit_action", parser_session_exit_action},
        {"parser_session_end_action", parser_session_end_action}};
    const auto *found =
        std::find_if(std::begin(kActions), std::end(kActions),
                     [&name](const auto &a) { return name == a.name; });
    // On a miss the output keeps whatever the caller had put there.
    if (found == std::end(kActions))
        return false;
    *out = found->action;
    return true;
}

// Rebuilds each candidate name and compares it whole, so slot 0 accepts only parser_sub_parse_
// followed by the name of a kind below K_CLIENT. The slot must be 0 to 4, as it indexes kSlot
// directly.
bool library_operation(const std::string &name, int slot,
                       parser_node_ops_t *row) {
    static const char *const kSlot[5] = {"parse", "expand", "display_help",
                                         "display_debug", "cleanup"};
    for (int k = 0; k < K_CLIENT; k++)
        if (name == std::string("parser_sub_") + kSlot[slot] + "_" +
                        kind_name(static_cast<Kind>(k)))
            return set_operation(builtin_ops(static_cast<Kind>(k)), slot, row);
    return false;
}

bool library_name(const std::string &name) {
    // A name shorter than seven characters, even an empty one, compares unequal and so belongs to
    // the client.
    return name.compare(0, 7, "parser_") == 0;
}

bool StandInSymbols::action(const std::string &name,
                            parser_action_t *out) const {
    *out = stand_in_action;
    return !library_name(name) || library_action(name, out);
}

bool StandInSymbols::dynamic(const std::string &name,
                             const parser_dynamic_ops_t **out) const {
    *out = &kStandInDynamic;
    // No library table is searched here, so every parser_ name is refused.
    return !library_name(name);
}

bool StandInSymbols::generator(const std::string &name,
                               parser_generate_t *out) const {
    *out = stand_in_generate;
    return !library_name(name);
}

bool StandInSymbols::operation(const std::string &name, int slot,
                               parser_node_ops_t *row) const {
    return library_name(name) ? library_operation(name, slot, row)
                              : set_operation(kStandInRow, slot, row);
}

}  // namespace cligrammar
