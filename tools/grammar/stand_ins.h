// Stand-ins for a client's callbacks, for checking a grammar without the
// client: the compiler only names the callbacks in its output, and the
// checker never calls them.
#ifndef CLIPARSE_TOOLS_GRAMMAR_STAND_INS_H
#define CLIPARSE_TOOLS_GRAMMAR_STAND_INS_H

#include <string>

#include "grammar.h"

namespace cligrammar {

// Names beginning with parser_ are the library's: the compiler's output
// does not declare them (cliparse.h does), so one the library lacks is
// refused, since its output would not compile.
bool library_name(const std::string &name);
// The library's own callbacks by their names (an action cliparse.h
// declares, or a node type's operation parser_sub_SLOT_TYPE): false for
// any other name.  The compiler and the loader know the same ones.
bool library_action(const std::string &name, parser_action_t *out);
bool library_operation(const std::string &name, int slot,
                       parser_node_ops_t *row);

// Answers every name but a parser_ one the library does not have: an action
// that does nothing, a generator that fails, and dynamic heads and node
// operations that match no word.
class StandInSymbols : public Symbols {
public:
    bool action(const std::string &name, parser_action_t *out) const override;
    bool dynamic(const std::string &name,
                 const parser_dynamic_ops_t **out) const override;
    bool generator(const std::string &name,
                   parser_generate_t *out) const override;
    bool operation(const std::string &name, int slot,
                   parser_node_ops_t *row) const override;
};

}  // namespace cligrammar

#endif
