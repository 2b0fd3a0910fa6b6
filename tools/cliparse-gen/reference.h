// The command reference of a grammar: every mode's commands as a user
// types them (syntax with ranges and value forms, help of each word,
// privilege; hidden words left out), as Markdown or as a manual page.
// Every text of the grammar is escaped for the output it goes into.
#ifndef CLIPARSE_TOOLS_GEN_REFERENCE_H
#define CLIPARSE_TOOLS_GEN_REFERENCE_H

#include <string>

#include "grammar.h"

namespace cligen {

// `title` names the grammar (its file's base name), `file` its file.
std::string reference_markdown(const cligrammar::Grammar &g,
                               const std::string &title,
                               const std::string &file);
std::string reference_man(const cligrammar::Grammar &g,
                          const std::string &title, const std::string &file);

// A text for Markdown: every ASCII punctuation character backslash-escaped,
// control bytes written \n, \t or \xNN (so a text ends no block and starts
// none, and holds no HTML).
std::string markdown_text(const std::string &text);
// A code span of a text, fenced by more backticks than it holds in a row.
std::string markdown_code(const std::string &text);
// A text for a roff text line: backslashes as \e, minus signs as \-,
// non-ASCII as \[uXXXX], control bytes as \n, \t or \xNN, and \& first so
// that no line starts a request.
std::string roff_text(const std::string &text);

}  // namespace cligen

#endif
