// The public header's node-type declarations against the library's one
// list of its built-in node types (nodes/node_types.def): the header
// includes no private file, so it declares the types by hand, and this
// keeps the two the same.
#include "nodes/node_types.def"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cliparse.h"

namespace {

// Each row's five operations and its record must be declared publicly, or
// this does not compile.
#define ROW_OPS(name, tag, record, checked_as, role) PARSER_NODE_OPS(name),
[[maybe_unused]] const parser_node_ops_t kListedRows[] = {
    CLIPARSE_NODE_TYPES(ROW_OPS)};
#undef ROW_OPS
#define ROW_RECORD(name, tag, record, checked_as, role) \
    static_assert(sizeof(record) >= sizeof(parser_node_t), #record);
CLIPARSE_NODE_TYPES(ROW_RECORD)
#undef ROW_RECORD

std::set<std::string> listed_names() {
#define ROW_NAME(name, tag, record, checked_as, role) #name,
    return {CLIPARSE_NODE_TYPES(ROW_NAME)};
#undef ROW_NAME
}

// The types the public header declares with PARSER_DECLARE_NODE_OPS.
std::set<std::string> declared_names() {
    std::ifstream header(CLIPARSE_PUBLIC_HEADER);
    std::stringstream text;
    text << header.rdbuf();
    std::string s = text.str();
    std::set<std::string> names;
    const std::regex declaration(R"(\nPARSER_DECLARE_NODE_OPS\((\w+)\);)");
    for (std::sregex_iterator it(s.begin(), s.end(), declaration), end;
         it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(NodeTypes, ThePublicHeaderDeclaresExactlyTheListedTypes) {
    std::set<std::string> declared = declared_names();
    ASSERT_FALSE(declared.empty())
        << "no declarations read from " << CLIPARSE_PUBLIC_HEADER;
    EXPECT_EQ(declared, listed_names());
}

}  // namespace
