// The words of a command: keywords, typed values, references and their
// suffixes (capture, help, level, attributes); and `nodetype` statements.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <map>

#include "forms.h"
#include "reader.h"

namespace cligrammar {

// Takes the whole of s or nothing: the first character must be a digit, so a sign, a blank or an
// empty text fails, and *out is written only on success. A leading zero has no meaning here ("010"
// gives 10); range() refuses such bounds before they get this far.
bool parse_uint(const std::string &s, uint64_t *out) {
    if (s.empty() || !isdigit(static_cast<unsigned char>(s[0])))
        return false;
    // The size test keeps a bare "0x" out of hexadecimal; it is then read as decimal and fails at
    // the 'x'.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    uint64_t v = 0, base = hex ? 16 : 10;
    for (size_t i = hex ? 2 : 0; i < s.size(); i++) {
        int c = tolower(static_cast<unsigned char>(s[i]));
        // A character that is no digit of the base yields the base itself, so the one test d >=
        // base below refuses it: in "12a" the 'a' gives 10.
        uint64_t d = isdigit(c) ? static_cast<uint64_t>(c - '0')
                     : hex && c >= 'a' && c <= 'f'
                         ? static_cast<uint64_t>(c - 'a' + 10)
                         : base;
        // Tested before the multiplication, which would wrap. For 18446744073709551615 the last
        // step has v = 1844674407370955161 and d = 5, just within the limit; with a final 6 the
        // limit drops to 1844674407370955160 and the number is refused.
        if (d >= base || v > (UINT64_MAX - d) / base)
            return false;
        v = v * base + d;
    }
    *out = v;
    return true;
}

// The sign is taken off and the rest left to parse_uint, so "-", "--5" and "+5" all fail, and
// "-0x10" gives -16.
bool parse_int(const std::string &s, int64_t *out) {
    bool negative = !s.empty() && s[0] == '-';
    uint64_t magnitude = 0;
    if (!parse_uint(negative ? s.substr(1) : s, &magnitude))
        return false;
    // The negative side reaches one further, so -9223372036854775808 is accepted. Its negation
    // below is made in unsigned arithmetic, because negating the signed value would overflow.
    if (magnitude >
        (negative ? static_cast<uint64_t>(INT64_MAX) + 1 : INT64_MAX))
        return false;
    *out = negative ? static_cast<int64_t>(0 - magnitude)
                    : static_cast<int64_t>(magnitude);
    return true;
}

bool is_identifier(const std::string &s) {
    return !s.empty() && !isdigit(static_cast<unsigned char>(s[0])) &&
           std::all_of(s.begin(), s.end(), [](char c) {
               // The cast matters: the ctype functions are undefined for a negative char, which a
               // byte above 127 can be.
               return isalnum(static_cast<unsigned char>(c)) || c == '_';
           });
}

// A keyword or alternative token of C (to C11) or C++ (to C++20).
bool is_c_keyword(const std::string &s) {
    // Every one between blanks, for one search (C's _Bool and the like
    // fall under the underscore rule of is_c_name).
    static const char kKeywords[] =
        " alignas alignof and and_eq "
        "asm auto bitand bitor bool break case catch char char16_t "
        "char32_t char8_t class co_await co_return co_yield compl concept "
        "const const_cast consteval constexpr constinit continue decltype "
        "default delete do double dynamic_cast else enum explicit export "
        "extern false float for friend goto if inline int long mutable "
        "namespace new noexcept not not_eq nullptr operator or or_eq "
        "private protected public register reinterpret_cast requires "
        "restrict return short signed sizeof static static_assert "
        "static_cast struct switch template this thread_local throw true "
        "try typedef typeid typename union unsigned using virtual void "
        "volatile wchar_t while xor xor_eq ";
    // The blanks put around s make only a whole word match: "int" is found, "in" is not. It relies
    // on s holding no blank itself, which is_c_name makes sure of by testing is_identifier first.
    return strstr(kKeywords, (" " + s + " ").c_str()) != nullptr;
}

// A name the generated C can use as is: an identifier that is no keyword,
// and no name that C reserves to the compiler (an underscore and a capital
// letter, or two underscores: predefined macros among them).
bool is_c_name(const std::string &s) {
    if (!is_identifier(s))
        return false;
    // A lone "_" and a name like "_x" pass; "_X" and "__x" do not.
    if (s[0] == '_' && s.size() > 1 &&
        (s[1] == '_' || isupper(static_cast<unsigned char>(s[1]))))
        return false;
    return !is_c_keyword(s);
}

namespace {

// Tells a word that looks like a value type, so that atom_base can refuse a misspelt one. It needs
// two characters and a capital first: "IPV6" and "A.B" count, "X", "10-20" and "Vlan" do not.
bool all_upper(const std::string &s) {
    return s.size() > 1 &&
           std::all_of(s.begin(), s.end(),
                       [](char c) {
                           return isupper(static_cast<unsigned char>(c)) ||
                                  isdigit(static_cast<unsigned char>(c)) ||
                                  c == '.' || c == '_' || c == '-';
                       }) &&
           isupper(static_cast<unsigned char>(s[0]));
}

// A bound written with a leading zero ("010", "-07", "00"): a typed word
// with one is octal to the number nodes, so such a bound is refused rather
// than read as decimal.
bool leading_zero(const std::string &s) {
    // Looks past a sign. A single "0" or "-0" has nothing after the zero and is fine, as is
    // "0x1F".
    size_t at = !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > at + 1 && s[at] == '0' && s[at + 1] != 'x' &&
           s[at + 1] != 'X';
}

// A bound: a number, or MIN / MAX of the kind.
bool bound(const std::string &s, Kind kind, uint64_t *out) {
    // The result is always 64 raw bits. MIN exists for signed ranges only; for the other kinds it
    // falls through to parse_uint, which fails on it.
    if (s == "MAX") {
        *out = kind == K_SIGNED ? static_cast<uint64_t>(INT64_MAX) : UINT64_MAX;
        return true;
    }
    if (s == "MIN" && kind == K_SIGNED) {
        *out = static_cast<uint64_t>(INT64_MIN);
        return true;
    }
    if (kind != K_SIGNED)
        return parse_uint(s, out);
    // A signed bound goes out as two's complement, -1 as all ones, so whoever compares it must
    // cast it back first, as range() does.
    int64_t v = 0;
    if (!parse_int(s, &v))
        return false;
    *out = static_cast<uint64_t>(v);
    return true;
}

// Matched exactly, case included. Several words share a kind, so atom_base hands the word on too:
// value_type tells HOST from A.B.C.D and LINE from WORD by it.
const struct {
    const char *word;
    Kind kind;
} kReserved[] = {
    {"WORD", K_STRING},       {"A.B.C.D", K_IPADDRESS}, {"HOST", K_IPADDRESS},
    {"MASK", K_IPMASK},       {"MAC", K_ETHADDRESS},    {"BOOL", K_BOOLEAN},
    {"UNSIGNED", K_UNSIGNED}, {"SIGNED", K_SIGNED},     {"ADDRESS", K_ADDRESS},
    {"LINE", K_STRING},
};

}  // namespace

// "LO-HI" of a range; the kind decides how the bounds read.
bool Reader::range(const std::string &body, Kind kind, Atom *a) {
    // The search starts at the second character so that the sign of a low bound is not taken for
    // the separator: "-10--5" splits into "-10" and "-5". An empty body finds no dash and fails.
    size_t dash = body.find('-', 1);
    if (dash == std::string::npos)
        return fail("a range is written <LOW-HIGH>, not <" +
                    diag_->shown(tok_.loc, body) + ">");
    std::string lo = body.substr(0, dash), hi = body.substr(dash + 1);
    a->kind = kind;
    // Must come before the bounds are parsed, since parse_uint would quietly take "010" as 10.
    for (const std::string *b : {&lo, &hi})
        if (leading_zero(*b))
            return fail("the bound '" + diag_->shown(tok_.loc, *b) + "' in <" +
                        diag_->shown(tok_.loc, body) +
                        "> has a leading zero, which a typed number reads "
                        "as octal: write it in decimal without the zero or "
                        "in 0x hexadecimal");
    if (!bound(lo, kind, &a->lo) || !bound(hi, kind, &a->hi))
        return fail("bad bound in <" + diag_->shown(tok_.loc, body) +
                    "> (numbers in decimal or 0x hexadecimal, "
                    "or MIN and MAX)");
    // Signed bounds are compared as signed: for -5 to 10 the raw bits of -5 are far above 10, and
    // the range would seem empty. Equal bounds, as in <5-5>, are a range of one value.
    bool empty = kind == K_SIGNED
                     ? static_cast<int64_t>(a->lo) > static_cast<int64_t>(a->hi)
                     : a->lo > a->hi;
    if (empty)
        return fail("the range <" + diag_->shown(tok_.loc, body) +
                    "> is empty: its low bound is above its high bound");
    // The token is still the range itself, as the findings above quote its place; the caller
    // advances past it.
    return true;
}

// Reads the word alone and leaves tok_ on what follows it. atom() adds the suffixes; nodetype()
// calls this directly, so the type after `like` takes none.
bool Reader::atom_base(Atom *a) {
    a->loc = tok_.loc;
    if (tok_.kind == T_ANGLE) {
        std::string body = tok_.text;
        // A range with no type word gets its kind from its first character: <1-10> is unsigned,
        // <-5-5> signed. <MIN-5> therefore counts as unsigned and is refused; it has to be written
        // SIGNED<MIN-5>.
        if (!range(body,
                   !body.empty() && body[0] == '-' ? K_SIGNED : K_UNSIGNED, a))
            return false;
        advance();
        return true;
    }
    if (tok_.kind == T_REF) {
        // The kind stays at its default, K_KEYWORD, so code that looks for keywords has to test
        // is_ref as well.
        a->is_ref = true;
        a->text = tok_.text;
        advance();
        return true;
    }
    // A quoted word skips the table of reserved words and the capitals test, so 'WORD' in quotes
    // is a plain keyword.
    if (tok_.kind == T_QWORD) {
        if (tok_.text.empty())
            return fail("an empty keyword");
        a->kind = K_KEYWORD;
        a->text = tok_.text;
        advance();
        return true;
    }
    if (tok_.kind != T_WORD)
        return fail("expected a word, not " + describe(tok_, *diag_));
    // Copied before advance() replaces the token. From here tok_ is whatever follows the word,
    // which value_type needs in order to see an attached '<', and findings about the word use
    // a->loc.
    std::string w = tok_.text;
    advance();
    for (const auto &r : kReserved)
        if (w == r.word)
            return value_type(r.kind, w, a);
    // Comes after the table, so only unknown words get here: "STRING" is an error instead of
    // silently becoming a keyword.
    if (all_upper(w)) {
        std::string shown = diag_->shown(a->loc, w);
        return fail_at(a->loc, "unknown value type '" + shown + "' (write '" +
                                   shown +
                                   "' in single quotes for the keyword)");
    }
    a->kind = K_KEYWORD;
    a->text = w;
    return true;
}

// A reserved word and the parameters attached to it: BOOL<a|b>,
// UNSIGNED<lo-hi>, SIGNED<lo-hi>, ADDRESS<lo-hi>, and the language's own
// forms (MAC<dotted>, MASK<contiguous>, HOST<strict>).
bool Reader::value_type(Kind kind, const std::string &word, Atom *a) {
    a->kind = kind;
    a->allow_names = word == "HOST";
    // Returns before any '<' is looked at, so LINE takes no parameter. Setting repeat sends the
    // atom to Builder::repeat, which allows nothing after it.
    if (word == "LINE") {
        a->variant = V_LINE;
        a->repeat = true;  // every word to the end of the line
        return true;
    }
    // A blank separates words: UNSIGNED<1-10> is one value, while UNSIGNED <1-10> is an unlimited
    // number followed by a second value.
    bool attached = tok_.kind == T_ANGLE && !tok_.spaced;
    if (kind == K_IPADDRESS || kind == K_IPMASK || kind == K_ETHADDRESS) {
        if (!attached)
            return true;
        a->variant = form_named(word, tok_.text);
        if (a->variant == V_NONE)
            return fail("unknown form <" + diag_->shown(tok_.loc, tok_.text) +
                        "> of " + word +
                        " (MAC<dotted>, MASK<contiguous> and HOST<strict> "
                        "are the forms)");
        advance();
    } else if (kind == K_BOOLEAN && attached) {
        // Without a bar the second text stays empty and fails the test below: <on|off> is
        // accepted, <on> and <on|on> are not.
        size_t bar = tok_.text.find('|');
        a->text = tok_.text.substr(0, bar);
        a->text2 = bar == std::string::npos ? "" : tok_.text.substr(bar + 1);
        if (a->text.empty() || a->text2.empty() || a->text == a->text2)
            return fail("the texts of BOOL are written BOOL<true|false>");
        a->has_texts = true;
        advance();
    } else if (kind == K_UNSIGNED || kind == K_SIGNED || kind == K_ADDRESS) {
        // The full span of the kind, kept when no range is attached and overwritten by range()
        // otherwise.
        a->lo = kind == K_SIGNED ? static_cast<uint64_t>(INT64_MIN) : 0;
        a->hi =
            kind == K_SIGNED ? static_cast<uint64_t>(INT64_MAX) : UINT64_MAX;
        if (attached) {
            if (!range(tok_.text, kind, a))
                return false;
            advance();
        }
    }
    return true;
}

bool Reader::attribute(Atom *a) {
    // A reference into the current token, so it may be used only until advance() at the end.
    const std::string &n = tok_.text;
    int64_t v = 0;
    bool number = tok_.has_value && parse_int(tok_.value, &v);
    if (n == "hidden" || n == "case" || n == "save" || n == "once") {
        if (tok_.has_value)
            return fail("'%" + n + "' takes no value");
        (n == "hidden" ? a->hidden
         : n == "case" ? a->exact_case
         : n == "save" ? a->save
                       : a->once) = true;
    } else if (n == "value") {
        // Parsed apart from v, whose signed type cannot hold the upper half of the range that
        // %value allows.
        uint64_t u = 0;
        if (!tok_.has_value || !parse_uint(tok_.value, &u))
            return fail(
                "'%value' needs a number from 0 to 2^64-1, as in %value=3");
        // Giving a value implies %save.
        a->save = true;
        a->has_value = true;
        a->value = u;
    } else if (n == "level" || n == "id") {
        // The upper limit makes the narrowing to 32 bits exact, and refusing negatives keeps -1
        // free to mean that none was written.
        if (!number || v < 0 || v > INT32_MAX)
            return fail("'%" + n + "' needs a number from 0 to 2147483647");
        (n == "level" ? a->level : a->id) = static_cast<int32_t>(v);
    } else if (n.empty()) {
        return skip_line();  // the lexer reported the missing name
    } else {
        static const char *const kAttributes[] = {
            "hidden", "case", "save", "once", "value", "level", "id", nullptr};
        const char *near = closest(n, kAttributes);
        return fail("unknown attribute '%" + diag_->shown(tok_.loc, n) + "'" +
                    (near != nullptr
                         ? std::string("; did you mean '%") + near + "'?"
                         : std::string()));
    }
    advance();
    return true;
}

// Suffixes come in any order, and the first token that is none of them ends the word and is left
// for the caller. A second field name or help text is an error, while a repeated attribute such as
// %level just overwrites the earlier one.
bool Reader::atom_suffixes(Atom *a) {
    for (;;) {
        if (is_punct(':')) {
            advance();
            if (tok_.kind != T_WORD || !is_c_name(tok_.text))
                return fail_c_name("a field name (a C name) after ':'");
            if (!a->capture.empty())
                return fail("a second field name for one word");
            a->capture = tok_.text;
            advance();
        } else if (tok_.kind == T_STRING) {
            if (a->has_help)
                return fail("a second help text for one word");
            a->has_help = true;
            a->help = tok_.text;
            advance();
        } else if (tok_.kind == T_LEVEL) {
            if (!level(&a->level))
                return false;
        } else if (tok_.kind == T_ATTR) {
            if (!attribute(a))
                return false;
        } else if (tok_.kind == T_ELLIPSIS) {
            a->repeat = true;
            advance();
        } else {
            return true;
        }
    }
}

bool Reader::atom(Atom *a) { return atom_base(a) && atom_suffixes(a); }

// `(10 | 100 | auto %value=0):speed`: one field for the choice, holding the
// chosen keyword's value (its %value, or the number its text is), so that
// the alternatives are told apart without a flag for each.
bool Reader::valued_choice(Item *item) {
    // Called with tok_ on the ':'. The field name then stays the current token until all
    // alternatives are checked. Each alternative must hold at least one item, since alt[0] is
    // taken before the size is tested.
    advance();
    if (tok_.kind != T_WORD || !is_c_name(tok_.text))
        return fail_c_name("a field name (a C name) after ':'");
    std::string field = tok_.text;
    std::string shown = "':" + diag_->shown(tok_.loc, field) + "'";
    // Value to keyword text, to catch two keywords the field could not tell apart, such as 10 and
    // ten %value=10.
    std::map<uint64_t, std::string> values;
    for (Seq &alt : item->alts) {
        Atom &a = alt[0].atom;
        if (alt.size() != 1 || alt[0].kind != I_ATOM || a.is_ref ||
            a.kind != K_KEYWORD || a.repeat || !a.capture.empty())
            return fail_at(alt[0].loc, "the choice " + shown +
                                           " takes one keyword in each "
                                           "alternative, with no field of "
                                           "its own");
        // Only decimal text counts as its own number, so a keyword 0x10 needs %value although
        // parse_uint could read it.
        bool digits = std::all_of(a.text.begin(), a.text.end(), [](char c) {
            return isdigit(static_cast<unsigned char>(c)) != 0;
        });
        // A written %value wins, because the text is then not parsed at all. In the example above
        // the values become 10, 100 and 0. Digits too large for 64 bits also end here.
        if (!a.has_value && !(digits && parse_uint(a.text, &a.value)))
            return fail_at(a.loc, "'" + diag_->shown(a.loc, a.text) +
                                      "' of the choice " + shown +
                                      " needs %value=N (its text is no "
                                      "decimal number)");
        auto taken = values.emplace(a.value, a.text);
        if (!taken.second)
            return fail_at(
                a.loc, "'" + diag_->shown(a.loc, a.text) + "' and '" +
                           diag_->shown(a.loc, taken.first->second) +
                           "' of the choice " + shown +
                           " have the same value " + std::to_string(a.value));
        // The atom now looks the same whether its number was written or came from its text.
        a.save = a.has_value = a.valued = true;
        a.capture = field;
    }
    advance();
    return true;
}

namespace {

// The order is that of Binding::slots: nodetype_slots stores by the index found here, and nodetype
// names a missing slot by it. Change both together.
const char *const kSlots[5] = {"parse", "expand", "help", "debug", "cleanup"};

}  // namespace

// '{' slot = function ... '}' of a node type, into its slots.
bool Reader::nodetype_slots(Binding *b) {
    advance();
    for (;;) {
        while (tok_.kind == T_NEWLINE)
            advance();
        // The end of the file leaves the loop too, so that the missing '}' is what gets reported.
        if (is_punct('}') || tok_.kind == T_EOF)
            break;
        std::string slot, function;
        Loc slot_at = tok_.loc;
        if (!name(&slot,
                  "an operation (parse, expand, help, debug or cleanup)"))
            return false;
        // A name not in the list gives the end position, 5. The comparison is by content, since
        // slot is a std::string.
        int i = static_cast<int>(std::find(kSlots, kSlots + 5, slot) - kSlots);
        if (i == 5) {
            diag_->error(slot_at,
                         "unknown operation '" + diag_->shown(slot_at, slot) +
                             "' (parse, expand, help, debug or cleanup)");
            return false;
        }
        if (!expect_punct('=', "after the operation") ||
            !c_name(&function, "a C name"))
            return false;
        b->slots[i] = function;
    }
    return expect_punct('}', "to close the node type");
}

// nodetype NAME [like TYPE] [ '{' slot = function ... '}' ]
void Reader::nodetype(const Loc &at) {
    // Built locally and added to out_ only at the very end, so a statement that fails on the way
    // leaves no partial binding behind.
    Binding b;
    b.kind = REF_NODETYPE;
    b.loc = at;
    advance();
    if (!name(&b.name, "a node type name"))
        return;
    if (is_word("like")) {
        advance();
        b.has_like = true;
        if (!atom_base(&b.like))
            return;
        if (b.like.is_ref || b.like.kind == K_KEYWORD) {
            diag_->error(b.like.loc,
                         "a node type is like one of the value types "
                         "(WORD, BOOL, <1-10>, A.B.C.D, MASK, MAC, ...)");
            return;
        }
        // A form is a row of the tools' own, which a client type would hide.
        if (b.like.variant != V_NONE) {
            diag_->error(b.like.loc,
                         "a node type is like a value type of the library, "
                         "not like one of the language's forms (LINE, "
                         "MAC<dotted>, ...)");
            return;
        }
    }
    if (is_punct('{') && !nodetype_slots(&b))
        return;
    if (!end_of_statement())
        return;
    // With `like` the loop does not run, as any slot may then stay empty. Otherwise the first gap
    // is reported: with only parse and help given, that is 'expand'.
    for (int i = 0; i < 5 && !b.has_like; i++)
        if (b.slots[i].empty()) {
            diag_->error(at, "node type '" + diag_->shown(at, b.name) +
                                 "' needs 'like TYPE' or all five "
                                 "operations (missing '" +
                                 kSlots[i] + "')");
            return;
        }
    out_->bindings.push_back(std::move(b));
}

}  // namespace cligrammar
