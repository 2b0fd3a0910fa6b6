// Stand-in callbacks (stand_ins.h).
#include "stand_ins.h"

namespace cligrammar {

namespace {

// The no-match verdict goes out through match, which must be non-null, while the return stays 0,
// apart from the 1 that stand_in_generate uses to fail. The results are left untouched.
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
// Fails without writing the node pointer, so a caller must not read it after the 1.
int stand_in_generate(const parser_node_t *, parser_config_t *,
                      parser_node_t **) {
    return 1;
}
// Has static storage because dynamic() hands out its address, which must outlive any
// StandInSymbols object. Entries are positional and must follow the struct's field order.
const parser_dynamic_ops_t kStandInDynamic = {stand_in_parse, stand_in_expand,
                                              stand_in_help, stand_in_debug};

const parser_node_ops_t kStandInRow = {stand_in_parse, stand_in_expand,
                                       stand_in_help, stand_in_debug,
                                       stand_in_cleanup};

}  // namespace

// The name is ignored, so a misspelled callback resolves like a correct one.
bool StandInSymbols::action(const std::string &, parser_action_t *out) const {
    *out = stand_in_action;
    return true;
}

bool StandInSymbols::dynamic(const std::string &,
                             const parser_dynamic_ops_t **out) const {
    *out = &kStandInDynamic;
    return true;
}

bool StandInSymbols::generator(const std::string &,
                               parser_generate_t *out) const {
    *out = stand_in_generate;
    return true;
}

bool StandInSymbols::operation(const std::string &, int slot,
                               parser_node_ops_t *row) const {
    return set_operation(kStandInRow, slot, row);
}

}  // namespace cligrammar
