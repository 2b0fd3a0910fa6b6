// The command reference (reference.h): the commands of each mode as
// written, with subtrees of commands spread into the commands that use
// them, and each word's help and privilege as the merged nodes have them
// (help and a privilege written once serve every command that shares the
// word at that place).
#include "reference.h"

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <vector>

namespace cligen {

using cligrammar::Atom;
using cligrammar::Body;
using cligrammar::Command;
using cligrammar::Grammar;
using cligrammar::Item;
using cligrammar::Seq;

namespace {

// One word of a command as the reference lists it.
struct Word {
    std::string shown, help;
    int level = 0;
};

// A command, or part of one, as written.
struct Part {
    std::string syntax;
    std::vector<Word> words;
    int level = 0;  // the privilege the part needs: its required words'
    bool hidden = false;
    std::string help;  // of the command's end
};

// Bounds the reference keeps whatever the grammar: subtrees within
// subtrees, the commands one written command spreads into, and the text
// made for one mode (subtrees written in place inside others multiply);
// past it, a subtree is written as its name.
const int kMaxDepth = 16;
const size_t kMaxSpread = 4096;
const size_t kMaxModeBytes = 4u << 20;

std::string upper(const std::string &s) {
    std::string out;
    for (char c : s)
        out += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string number(uint64_t v, bool is_signed) {
    return is_signed ? std::to_string(static_cast<int64_t>(v))
                     : std::to_string(v);
}

// A value word as a user reads it: ranges as <low-high>.
std::string value_form(const Atom &a) {
    switch (a.kind) {
    case cligrammar::K_STRING:
        return "WORD";
    case cligrammar::K_BOOLEAN:
        return a.has_texts ? "(" + a.text + " | " + a.text2 + ")"
                           : "(on | off)";
    case cligrammar::K_UNSIGNED:
        return "<" + number(a.lo, false) + "-" + number(a.hi, false) + ">";
    case cligrammar::K_SIGNED:
        return "<" + number(a.lo, true) + "-" + number(a.hi, true) + ">";
    case cligrammar::K_ADDRESS: {
        if (a.lo == 0 && a.hi >= UINTPTR_MAX)
            return "ADDRESS";
        char text[48];
        snprintf(text, sizeof text, "ADDRESS<0x%" PRIx64 "-0x%" PRIx64 ">",
                 a.lo, a.hi);
        return text;
    }
    case cligrammar::K_IPADDRESS:
        return a.allow_names ? "HOST" : "A.B.C.D";
    case cligrammar::K_IPMASK:
        return "MASK";
    case cligrammar::K_ETHADDRESS:
        return "MAC";
    default:
        return a.text;
    }
}

class Writer {
public:
    explicit Writer(const Grammar &g) : g_(g) {}

    // The commands of a mode, in the order of the file; two passes: the
    // first learns each shared word's help and privilege.
    std::vector<Part> mode(const Body &m) {
        for (int pass = 0; pass < 2; pass++) {
            learning_ = pass == 0;
            rows_.clear();
            spent_ = 0;
            for (const Command &c : m.commands)
                command(c, "mode " + m.name, {});
        }
        return rows_;
    }

private:
    struct Shared {
        bool has_help = false;
        std::string help;
        int explicit_level = -1;
        int level = -1;  // the lowest of the commands' levels
    };

    // The commands of a named subtree whose commands have actions: each is
    // a command of every mode that enters it.
    [[nodiscard]] const Body *subtree(const std::string &name) const {
        for (const Body &b : g_.file.subtrees)
            if (b.name == name)
                return &b;
        return nullptr;
    }
    static bool acts(const Body &b) {
        return std::any_of(b.commands.begin(), b.commands.end(),
                           [](const Command &c) { return c.action.present; });
    }

    void command(const Command &c, const std::string &scope,
                 std::vector<std::string> stack) {
        int level = c.level >= 0 ? c.level : 0;
        std::vector<Part> made = seq(c.seq, scope, "", level, &stack);
        for (Part &p : made) {
            if (p.hidden || rows_.size() >= kMaxSpread)
                continue;
            if (c.action.present && c.action.has_help)
                p.help = c.action.help;
            if (!p.syntax.empty())
                rows_.push_back(p);
        }
    }

    // Each written item in turn; a subtree of commands spreads the parts
    // made so far into one per command of it.
    std::vector<Part> seq(const Seq &s, const std::string &scope,
                          const std::string &prefix, int level,
                          std::vector<std::string> *stack) {
        std::vector<Part> parts(1);
        for (const Item &item : s) {
            std::vector<Part> next;
            std::string at = prefix + parts.front().syntax;
            for (const Part &tail : this->item(item, scope, at, level, stack))
                for (const Part &head : parts) {
                    if (next.size() >= kMaxSpread)
                        break;
                    next.push_back(join(head, tail));
                }
            parts.swap(next);
            if (parts.empty())
                break;
        }
        return parts;
    }

    Part join(const Part &a, const Part &b) {
        spent_ += a.syntax.size() + b.syntax.size();
        Part p = a;
        p.syntax +=
            (a.syntax.empty() || b.syntax.empty() ? "" : " ") + b.syntax;
        p.words.insert(p.words.end(), b.words.begin(), b.words.end());
        p.level = a.level > b.level ? a.level : b.level;
        p.hidden = a.hidden || b.hidden;
        if (!b.help.empty())
            p.help = b.help;
        return p;
    }

    std::vector<Part> item(const Item &item, const std::string &scope,
                           const std::string &prefix, int level,
                           std::vector<std::string> *stack) {
        if (item.kind == cligrammar::I_ATOM)
            return atom(item.atom, scope, prefix, level, stack);
        const char *open = item.kind == cligrammar::I_GROUP      ? "("
                           : item.kind == cligrammar::I_OPTIONAL ? "["
                                                                 : "{";
        const char *close = item.kind == cligrammar::I_GROUP      ? ")"
                            : item.kind == cligrammar::I_OPTIONAL ? "]"
                                                                  : "}";
        std::vector<Part> alts;
        for (const Seq &alt : item.alts)
            for (Part &p : seq(alt, scope, prefix + open, level, stack))
                if (!p.hidden)
                    alts.push_back(p);
        bool required = item.kind == cligrammar::I_GROUP;
        if (alts.empty())
            return required ? std::vector<Part>{hidden()}
                            : std::vector<Part>{Part{}};
        Part out = group(alts, open, close,
                         item.kind != cligrammar::I_GROUP || alts.size() > 1);
        if (!required)
            out.level = 0;
        return {out};
    }

    // Alternatives as one part: "(a | b)"; the cheapest one's privilege.
    Part group(const std::vector<Part> &alts, const char *open,
               const char *close, bool brackets) {
        Part out;
        out.level = alts.front().level;
        for (const Part &p : alts) {
            spent_ += p.syntax.size();
            out.syntax += (out.syntax.empty() ? "" : " | ") + p.syntax;
            out.words.insert(out.words.end(), p.words.begin(), p.words.end());
            out.level = p.level < out.level ? p.level : out.level;
        }
        if (brackets)
            out.syntax = open + out.syntax + close;
        return out;
    }

    static Part hidden() {
        Part p;
        p.hidden = true;
        return p;
    }

    std::vector<Part> atom(const Atom &a, const std::string &scope,
                           const std::string &prefix, int level,
                           std::vector<std::string> *stack) {
        const Body *sub = a.is_ref ? subtree(a.text) : nullptr;
        if (sub != nullptr)
            return reference(*sub, a, level, stack);
        Word w;
        w.shown = a.is_ref ? upper(a.text) : value_form(a);
        if (a.repeat)
            w.shown += "...";
        Shared &s = shared_[scope + '\x1f' + prefix + '\x1f' + w.shown];
        int own = a.level >= 0 ? a.level : level;
        if (learning_) {
            if (a.has_help && !s.has_help) {
                s.has_help = true;
                s.help = a.help;
            }
            if (a.level >= 0 && s.explicit_level < 0)
                s.explicit_level = a.level;
            if (s.level < 0 || own < s.level)
                s.level = own;
        }
        w.help = a.has_help ? a.help : s.help;
        w.level = s.explicit_level >= 0 ? s.explicit_level
                  : s.level >= 0        ? s.level
                                        : own;
        Part p;
        p.syntax = w.shown;
        p.level = w.level;
        p.hidden = a.hidden;
        p.words.push_back(w);
        return {p};
    }

    // $NAME of a subtree: its commands, one part each when they have
    // actions (a subtree of commands), else its paths as alternatives.
    // Its words are shared wherever it is entered, so they are learnt in
    // its own scope.
    std::vector<Part> reference(const Body &sub, const Atom &a, int level,
                                std::vector<std::string> *stack) {
        bool again = false;
        for (const std::string &s : *stack)
            again = again || s == sub.name;
        if (again || stack->size() >= static_cast<size_t>(kMaxDepth) ||
            spent_ > kMaxModeBytes) {
            Part p;
            p.syntax = upper(sub.name) + "...";
            p.words.push_back(Word{p.syntax, a.help, level});
            return {p};
        }
        stack->push_back(sub.name);
        std::vector<Part> parts;
        for (const Command &c : sub.commands) {
            int own = c.level >= 0 ? c.level : level;
            for (Part &p : seq(c.seq, "subtree " + sub.name, "", own, stack)) {
                if (p.hidden)
                    continue;
                if (c.action.present && c.action.has_help)
                    p.help = c.action.help;
                parts.push_back(p);
            }
        }
        stack->pop_back();
        if (acts(sub) || parts.empty())
            return parts.empty() ? std::vector<Part>{hidden()} : parts;
        return {group(parts, "(", ")", parts.size() > 1)};
    }

    const Grammar &g_;
    bool learning_ = true;
    size_t spent_ = 0;  // bytes of syntax made for the mode
    std::map<std::string, Shared> shared_;
    std::vector<Part> rows_;
};

// Control bytes written as the findings write them.
std::string visible(unsigned char c) {
    if (c == '\n')
        return "\\n";
    if (c == '\t')
        return "\\t";
    char hex[8];
    snprintf(hex, sizeof hex, "\\x%02x", c);
    return hex;
}

bool control(unsigned char c) { return c < 32 || c == 127; }

// The length of the UTF-8 sequence at s[i] and its code point, or 0 when
// it is not a valid, shortest one.
size_t utf8_at(const std::string &s, size_t i, uint32_t *code) {
    auto u = static_cast<unsigned char>(s[i]);
    size_t n = u >= 0xF0 && u <= 0xF4 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 ? 2 : 0;
    if (n == 0 || u >= 0xF8 || i + n > s.size())
        return 0;
    uint32_t c = u & (0x7F >> n);
    for (size_t k = 1; k < n; k++) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return n;
}

// What Markdown (with the usual extensions: tables, strikethrough, math)
// may read as markup or HTML.
const char kMarkdownSpecial[] = "\\`*_{}[]()<>#+-.!|~&=^$";

// A text cut into characters: an ASCII one, a valid UTF-8 sequence, or a
// control byte or a byte of no valid sequence written \n, \t or \xNN.
std::vector<std::string> pieces(const std::string &text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); i++) {
        auto u = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t n = u < 128 ? 1 : utf8_at(text, i, &code);
        if (control(u) || n == 0) {
            out.push_back(visible(u));
        } else {
            out.push_back(text.substr(i, n));
            i += n - 1;
        }
    }
    return out;
}

// A macro argument: quoted, its own quotes as \(dq.
std::string roff_argument(const std::string &text) {
    std::string out;
    for (char c : roff_text(text))
        out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return "\"" + out + "\"";
}

std::string level_text(int level) {
    return "Privilege " + std::to_string(level) + ".";
}

}  // namespace

std::string markdown_text(const std::string &text) {
    std::string out;
    for (const std::string &piece : pieces(text)) {
        // A special character, or the backslash of a written \xNN.
        bool special = piece.size() == 1
                           ? strchr(kMarkdownSpecial, piece[0]) != nullptr
                           : piece[0] == '\\';
        out += special ? "\\" + piece : piece;
    }
    return out;
}

std::string markdown_code(const std::string &text) {
    std::string body;
    for (const std::string &piece : pieces(text))
        body += piece;
    size_t run = 0, longest = 0;
    for (char c : body) {
        run = c == '`' ? run + 1 : 0;
        longest = run > longest ? run : longest;
    }
    std::string fence(longest + 1, '`');
    // A space each side keeps a backtick at either end off the fence.
    bool pad = !body.empty() && (body.front() == '`' || body.back() == '`' ||
                                 body.front() == ' ');
    return fence + (pad ? " " : "") + body + (pad ? " " : "") + fence;
}

std::string roff_text(const std::string &text) {
    std::string out = "\\&";
    for (size_t i = 0; i < text.size(); i++) {
        auto u = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t n = 0;
        if (u == '\\')
            out += "\\e";
        else if (u == '-')
            out += "\\-";
        else if (!control(u) && u < 128)
            out += text[i];
        else if (!control(u) && (n = utf8_at(text, i, &code)) != 0) {
            char esc[16];
            snprintf(esc, sizeof esc, "\\[u%04" PRIX32 "]", code);
            out += esc;
            i += n - 1;
        } else {  // a control byte, or a byte of no UTF-8 character
            out += "\\e" + visible(u).substr(1);
        }
    }
    return out;
}

std::string reference_markdown(const Grammar &g, const std::string &title,
                               const std::string &file) {
    std::string o = "# " + markdown_text(title) + ": command reference\n\n";
    o += "Written by cliparse-gen from " + markdown_code(file) +
         ". Each command is shown as it is typed: `WORD` is any word, "
         "`<1-10>` a number in that range, `A.B.C.D` an IPv4 address, "
         "`MASK` a mask or prefix length, `MAC` an Ethernet address; "
         "`[x]` may be left out, `(x | y)` is one of them, `{x | y}` each at "
         "most once in any order, `x...` once or more.\n\n";
    for (const Body &m : g.file.modes) {
        o += "## Mode " + markdown_text(m.name) + "\n\n";
        if (m.has_prompt)
            o += "Prompt: " + markdown_code(m.prompt) + "\n\n";
        for (const Part &p : Writer(g).mode(m)) {
            o += "### " + markdown_code(p.syntax) + "\n\n";
            if (!p.help.empty())
                o += markdown_text(p.help) + "\n\n";
            o += level_text(p.level) + "\n\n";
            for (const Word &w : p.words) {
                o += "- " + markdown_code(w.shown);
                if (w.level > p.level)
                    o += " (privilege " + std::to_string(w.level) + ")";
                o +=
                    (w.help.empty() ? "" : ": " + markdown_text(w.help)) + "\n";
            }
            o += "\n";
        }
    }
    while (o.size() > 1 && o[o.size() - 2] == '\n')
        o.pop_back();
    return o;
}

std::string reference_man(const Grammar &g, const std::string &title,
                          const std::string &file) {
    std::string t = roff_text(title);
    std::string o = ".\\\" Written by cliparse-gen: the command reference.\n";
    o += ".TH " + roff_argument(upper(title)) +
         " 7 \"\" \"cliparse\" \"Command reference\"\n";
    o += ".SH NAME\n" + t + " \\- the commands of " +
         roff_text(file).substr(2) + ", mode by mode\n";
    o += ".SH DESCRIPTION\n"
         "\\&Each command is shown as it is typed:\n"
         "\\fBWORD\\fR is any word, \\fB<1\\-10>\\fR a number in that range,\n"
         "\\fBA.B.C.D\\fR an IPv4 address, \\fBMASK\\fR a mask or prefix "
         "length,\n"
         "\\fBMAC\\fR an Ethernet address; \\fB[x]\\fR may be left out,\n"
         "\\fB(x | y)\\fR is one of them, \\fB{x | y}\\fR each at most once "
         "in any order,\n"
         "\\fBx...\\fR once or more.\n";
    for (const Body &m : g.file.modes) {
        o += ".SH\n" + roff_text("MODE " + upper(m.name)) + "\n";
        if (m.has_prompt)
            o += ".PP\n\\&Prompt: \\fB" + roff_text(m.prompt) + "\\fR\n";
        for (const Part &p : Writer(g).mode(m)) {
            o += ".TP\n\\fB" + roff_text(p.syntax) + "\\fR\n";
            if (!p.help.empty())
                o += roff_text(p.help) + "\n.br\n";
            o += roff_text(level_text(p.level)) + "\n.RS\n";
            for (const Word &w : p.words) {
                o += ".TP\n\\fB" + roff_text(w.shown) + "\\fR";
                if (w.level > p.level)
                    o += " (privilege " + std::to_string(w.level) + ")";
                o += "\n" +
                     (w.help.empty() ? std::string("\\&") : roff_text(w.help)) +
                     "\n";
            }
            o += ".RE\n";
        }
    }
    return o;
}

}  // namespace cligen
