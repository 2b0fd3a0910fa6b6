// The keyword rule, in one place: a word takes a keyword when it is a
// prefix of the keyword's text (the empty word and the whole text
// included), compared byte by byte, and without letter case when the
// keyword ignores case, the locale deciding each pair that may be the same
// letter.  The keyword's probe, the passes over keywords, the expansion
// walks, the engine's keyword index and the driver's stored entry all
// compare or store as this header says.  A seam: the engine may include it
// (scripts/check-layers.sh), so it includes nothing of the library but the
// public records and defines no symbol of its own.
#ifndef CLIPARSE_KEYWORD_RULE_H
#define CLIPARSE_KEYWORD_RULE_H

#include <ctype.h>
#include <stddef.h>

#include "cliparse.h"

inline const parser_keyword_node_t *nodes_keyword_of(
    const parser_node_t *node) {
    return reinterpret_cast<const parser_keyword_node_t *>(node);
}

// Whether two different bytes can be the same letter: only an ASCII case
// pair, or a pair with a byte above ASCII, may be (two other ASCII
// characters never are, in any locale).
inline bool nodes_keyword_may_be_same_letter(unsigned char a, unsigned char b) {
    if ((a | b) >= 0x80)
        return true;
    if ((a ^ b) != 0x20)  // an ASCII case pair differs in that bit alone
        return false;
    auto lower = static_cast<unsigned char>(a | 0x20);
    return lower >= 'a' && lower <= 'z';
}

// A quicker test of the same, for a pass over many keywords: true only
// where nodes_keyword_may_be_same_letter is false (both ASCII, differing in
// more than the ASCII case bit; with that bit set in both they differ by 1 to
// 0x7f then, and a byte above ASCII in either sets the high bit).
inline bool nodes_keyword_never_same(unsigned char text_byte,
                                     unsigned char word_byte) {
    auto differ = static_cast<unsigned char>(
        ((text_byte | 0x20u) ^ (word_byte | 0x20u)) | (word_byte & 0x80u));
    return static_cast<signed char>(differ) > 0;
}

// The rest of a comparison without letter case, from the first pair that
// differs; the locale decides each pair that may be the same letter (a
// Turkish 'I' is no 'i').  Out of line: most comparisons never get here.
__attribute__((noinline)) inline const char *nodes_keyword_folded_rest(
    const char *word, const char *text) {
    for (; *word != '\0'; word++, text++) {
        auto a = static_cast<unsigned char>(*word);
        auto b = static_cast<unsigned char>(*text);
        if (a == b)
            continue;
        if (b == '\0' || !nodes_keyword_may_be_same_letter(a, b) ||
            tolower(a) != tolower(b))
            return nullptr;
    }
    return text;
}

// The rule's first pass, to the first pair of bytes that differ: whether
// the word takes the text there (its end reached), refuses it, or the
// locale must judge the rest (nodes_keyword_folded_rest), from *at on.
// `folds()` (whether the keyword ignores case) is asked only at a pair
// that differs but may be the same letter, so that the usual answer, a
// first byte that differs in any case, saves no register and calls
// nothing: one index for both strings, each text byte compared from memory
// (six instructions a byte).  The end of the text (a NUL) is never the
// same letter.
enum class NodesKeywordVerdict { takes, refuses, locale };
template <typename Folds>
inline NodesKeywordVerdict nodes_keyword_compare(const char *word,
                                                 const char *text, Folds folds,
                                                 size_t *at) {
    size_t i = 0;
    for (char w = word[0]; w != '\0'; w = word[++i]) {
        if (w == text[i])
            continue;
        asm("" ::: "memory");  // read the pair again, not kept in registers
        *at = i;
        if (!nodes_keyword_may_be_same_letter(
                static_cast<unsigned char>(word[i]),
                static_cast<unsigned char>(text[i])) ||
            !folds())
            return NodesKeywordVerdict::refuses;
        return NodesKeywordVerdict::locale;
    }
    *at = i;
    return NodesKeywordVerdict::takes;
}

// The rule: where the text goes on after the word when the word takes it,
// else null.
template <typename Folds>
inline const char *nodes_keyword_rest(const char *word, const char *text,
                                      Folds folds) {
    size_t at = 0;
    switch (nodes_keyword_compare(word, text, folds, &at)) {
    case NodesKeywordVerdict::takes:
        return text + at;
    case NodesKeywordVerdict::locale:
        return nodes_keyword_folded_rest(word + at, text + at);
    default:
        return nullptr;
    }
}

inline const char *nodes_keyword_rest(const char *word, const char *text,
                                      bool ignore_case) {
    return nodes_keyword_rest(word, text,
                              [ignore_case] { return ignore_case; });
}

inline const char *nodes_keyword_rest(const char *word,
                                      const parser_keyword_node_t *kw) {
    return nodes_keyword_rest(word, kw->keyword,
                              [kw] { return kw->ignore_case != 0; });
}

// The rule in a pass over many keywords, the word's first byte being
// `first` (not NUL): most keywords of a wide level differ from the word at
// its first byte and are refused there without the locale.
inline const char *nodes_keyword_rest_in_pass(const parser_keyword_node_t *kw,
                                              const char *word,
                                              unsigned char first) {
    auto text_first = static_cast<unsigned char>(kw->keyword[0]);
    if (text_first != first && nodes_keyword_never_same(text_first, first))
        return nullptr;
    return nodes_keyword_rest(word, kw);
}

// The match a keyword answers from where its text goes on (null: none).
inline int nodes_keyword_match(const char *rest) {
    if (rest == nullptr)
        return PARSER_MATCH_NONE;
    return *rest == '\0' ? PARSER_MATCH_EXACT : PARSER_MATCH_PARTIAL;
}

// The rule on a copy of the keyword's text that ends before or at the
// text's end (zero-filled after it), for a non-empty word: the match, or 0
// where the copy cannot tell (the locale must judge a pair of bytes).
inline int nodes_keyword_copy_match(const char *word, const char *copy,
                                    bool folds) {
    size_t i = 0;
    for (char w = word[0]; w != '\0'; w = word[++i]) {
        if (w == copy[i])
            continue;
        auto t = static_cast<unsigned char>(copy[i]);
        if (t == 0 || !folds ||
            nodes_keyword_never_same(t, static_cast<unsigned char>(w)))
            return PARSER_MATCH_NONE;
        return 0;
    }
    return copy[i] == '\0' ? PARSER_MATCH_EXACT : PARSER_MATCH_PARTIAL;
}

// Bytes folded as ASCII letters alone: an order of keywords in which every
// keyword a word takes is in one run, except a keyword that ignores case
// and holds a byte above ASCII (the locale may take an ASCII word for it).
inline unsigned char nodes_keyword_ascii_fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}
inline bool nodes_keyword_in_ascii_order(const parser_keyword_node_t *kw) {
    if (kw->ignore_case == 0)
        return true;
    for (const char *c = kw->keyword; *c != '\0'; c++)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

// The entry a keyword that took its word stores: true when it stores one
// (its kind and value written), false when it stores none.
inline bool nodes_keyword_entry(const parser_keyword_node_t *kw,
                                parser_result_t *entry) {
    if (kw->save_result == 0)
        return false;
    entry->kind = PARSER_VALUE_KEYWORD;
    entry->value = kw->result_value;
    return true;
}

#endif  // CLIPARSE_KEYWORD_RULE_H
