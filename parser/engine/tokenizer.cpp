// The tokenizer: a line into words in the context's buffer, and a line into
// an argument vector.
// May call: libc only.

#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cliparse.h"
#include "engine/engine_private.h"

namespace {

int refuse_line(parser_config_t *context, const char *text) {
    context->error_text = text;
    context->status = PARSER_BAD_INPUT;
    return PARSER_BAD_INPUT;
}

bool is_separator(char c, const parser_config_t *context) {
    if (c == ' ' || c == '\t')
        return true;
    return context->alt_syntax != 0 && (c == '.' || c == '(');
}

// Compared a byte at a time (a shorter word ends the comparison at its NUL).
bool begins_with_zed(const char *word) {
    return word[0] == 'Z' && word[1] == 'E' && word[2] == 'D' && word[3] == '[';
}

// Alternate-syntax classification of the line by its first and third words.
void classify_word(parser_config_t *context, const char *word) {
    if (context->word_count == 0) {
        if (strcmp(word, "chassis") == 0)
            context->chassis_line = 1;
        else
            context->word_kind = begins_with_zed(word) ? 3 : 2;
    }
    if (context->chassis_line == 1 && context->word_count == 2)
        context->word_kind = begins_with_zed(word) ? 5 : 4;
}

// Characters that end a word or need more than a copy: NUL, blank, tab,
// double quote and backslash; the alternate syntax adds the dot and both
// parentheses (is_alternate_special).
struct SpecialCharacters {
    bool table[256];
};

constexpr SpecialCharacters special_characters() {
    SpecialCharacters special{};
    const char plain[] = {' ', '\t', engine_quote, engine_escape, '\0'};
    special.table[0] = true;
    for (const char *c = plain; *c != '\0'; c++)
        special.table[static_cast<unsigned char>(*c)] = true;
    return special;
}

constexpr SpecialCharacters kSpecial = special_characters();

bool is_special(char c) {
    return kSpecial.table[static_cast<unsigned char>(c)];
}

bool is_alternate_special(char c) {
    return is_special(c) || c == '.' || c == '(' || c == ')';
}

// Up to its first special character a word is its own text: nothing to
// copy, and one table lookup a character.  Returns that character's
// place; when it is the usual end of a word (a blank or tab, or the end
// of the text) the word is also ended there and *scan set past it.
char *scan_plain_word(const parser_config_t *context, bool alternate,
                      char **scan, bool *ended) {
    char *p = *scan;
    if (alternate) {
        while (!is_alternate_special(*p))
            p++;
    } else {
        while (!is_special(*p))
            p++;
    }
    *ended = context->in_parens == 0 && (*p == ' ' || *p == '\t' || *p == '\0');
    if (*ended) {
        *scan = *p != '\0' ? p + 1 : nullptr;
        *p = '\0';
    }
    return p;
}

// Reads one word starting at *scan (blanks already skipped), resolving
// quotes and escapes in place.  It steps through the quoting rule as
// engine_quote_step does, in a loop of its own that copies the word as it
// goes and refuses a bad escape.  On success the word is terminated, *scan
// is the next scan position (null at the end of the text) and 0 is
// returned; otherwise the tokenizer's status.
int read_word(parser_config_t *context, bool alternate, char **scan,
              const char *scan_start, size_t line_len) {
    bool ended = false;
    char *p = scan_plain_word(context, alternate, scan, &ended);
    if (ended)
        return 0;
    char *out = p;
    bool quoted = false;
    char *next = nullptr;
    for (;;) {
        char c = *p;
        if (c == '\0') {
            if (quoted) {
                context->buffer[line_len + 1] = '\0';
                // The word reads as resolved so far, without the blank and
                // carriage return that the open quote swallowed.
                out[-2] = '\0';
                context->word = scan_start;
                return refuse_line(context, "No closing quote found in line.");
            }
            break;
        }
        if (!quoted && context->in_parens == 0 && is_separator(c, context)) {
            if (c == '(')
                context->in_parens = 1;
            next = p + 1;
            break;
        }
        p++;
        if (c == engine_quote) {
            quoted = !quoted;
        } else if (c == ')' && context->alt_syntax != 0 &&
                   context->in_parens == 1) {
            context->in_parens = 0;
            *out++ = c;
        } else if (c == engine_escape) {
            if (!engine_escapes(*p)) {
                *out = '\0';  // the word reads as resolved so far
                context->word = scan_start;
                return refuse_line(context, "Invalid '' escape.");
            }
            *out++ = *p++;
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
    *scan = next;
    return 0;
}

#if defined(__SSE2__)

// The ordinary syntax's usual line, plain words between blanks and short
// enough for one 64-bit mask, is split by bit masks of its bytes: no branch
// a character, where the character loop mispredicts its exits once or
// twice a word.  The masks come from the registers that copy the line into
// the buffer, never from the buffer: a load of bytes stored a moment ago by
// stores of other sizes would wait for them to reach the cache.

// Masks of sixteen bytes: blanks and tabs, and the double quotes,
// backslashes and carriage returns that need the character loop.
uint64_t mark_bytes(__m128i v, uint64_t *care) {
    __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(engine_quote)),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(engine_escape))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    *care = static_cast<uint32_t>(_mm_movemask_epi8(special));
    return static_cast<uint32_t>(_mm_movemask_epi8(blank));
}

// Copies the line (up to 61 bytes) into the buffer and returns the mask of
// its blanks; *care gets the mask of its quotes and backslashes.
uint64_t copy_and_mark(const char *line, size_t len, char *buffer,
                       uint64_t *care) {
    uint64_t special = 0;
    if (len >= 16) {
        uint64_t blank = 0;
        size_t at = 0;
        for (; at + 16 <= len; at += 16) {
            __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + at));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + at), v);
            blank |= mark_bytes(v, &special) << at;
            *care |= special << at;
        }
        if (at < len) {  // the last sixteen bytes, marked from `at` on
            size_t last = len - 16;
            __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + last));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + last), v);
            blank |= mark_bytes(v, &special) >> (at - last) << at;
            *care |= special >> (at - last) << at;
        }
        return blank;
    }
    // Up to fifteen bytes, kept in registers for the masks (a wide load of
    // narrow stores would wait for them): eight or more read in two pieces
    // of eight that overlap where they must (no byte past the line) and
    // stored as read, fewer a byte at a time.
    uint64_t low = 0;
    uint64_t high = 0;
    if (len >= 8) {
        uint64_t last = 0;
        memcpy(&low, line, 8);
        memcpy(&last, line + len - 8, 8);
        memcpy(buffer, &low, 8);
        memcpy(buffer + len - 8, &last, 8);
        high = len > 8 ? last >> (8 * (16 - len)) : 0;
    } else {
        for (size_t at = 0; at < len; at++) {
            buffer[at] = line[at];
            low |= static_cast<uint64_t>(static_cast<unsigned char>(line[at]))
                   << (8 * at);
        }
    }
    uint64_t blank = mark_bytes(
        _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)),
        &special);
    uint64_t mask = (1ULL << len) - 1;
    *care = special & mask;
    return blank & mask;
}

constexpr size_t kMarked = 64;

// Copies a line whose text (the line, a blank, a carriage return and a
// NUL) fits one mask, and stores its words unless it holds a quote, a
// backslash or a carriage return: then -1, for the character loop.  At
// most 32 words fit: no word limit.
int32_t copy_and_split(const char *line, size_t len, parser_config_t *context) {
    char *buffer = context->buffer;
    uint64_t care = 0;
    uint64_t blank = copy_and_mark(line, len, buffer, &care);
    buffer[len] = ' ';
    buffer[len + 1] = '\r';
    buffer[len + 2] = '\0';
    if (care != 0)
        return -1;
    uint64_t word = ~(blank | 1ULL << len | ~0ULL << (len + 2));
    uint64_t starts = word & ~(word << 1);
    uint64_t ends = ~word & (word << 1);
    int32_t n = 0;
    while (starts != 0) {
        auto start = static_cast<uint32_t>(__builtin_ctzll(starts));
        auto end = static_cast<uint32_t>(__builtin_ctzll(ends));
        buffer[end] = '\0';
        context->words[n] = buffer + start;
        context->word_offsets[n] = static_cast<uint16_t>(start);
        n++;
        starts &= starts - 1;
        ends &= ends - 1;
    }
    return n;
}

#endif  // __SSE2__

// Copies the line, a blank, a carriage return and a NUL into the buffer;
// true when the words are stored too (with `plain`, by the bit masks).
bool copy_line(const char *line, size_t len, parser_config_t *context,
               bool plain) {
    char *buffer = context->buffer;
#if !defined(__SSE2__)
    (void)plain;
#else
    // A line lying in the buffer itself (a word of the last line parsed
    // again) is moved, not copied chunk by chunk.
    auto from = reinterpret_cast<uintptr_t>(line);
    auto to = reinterpret_cast<uintptr_t>(buffer);
    const bool apart = from + len <= to || to + len + 3 <= from;
    if (plain && context->alt_syntax == 0 && apart && len + 2 < kMarked) {
        int32_t n = copy_and_split(line, len, context);
        if (n < 0)
            return false;
        context->word_count = n;
        return true;
    }
#endif
    memmove(buffer, line, len);
    buffer[len] = ' ';
    buffer[len + 1] = '\r';
    buffer[len + 2] = '\0';
    return false;
}

// Only the terminator word, the carriage return appended after the line,
// may begin with a carriage return: the end-of-line node would take any
// such word for the end of the line and run the command, and the words
// after it would then fail the line.  A line that holds one is refused
// before anything runs (a carriage return later in a word is an ordinary
// character).
bool ends_line_early(const parser_config_t *context, const char *word,
                     size_t len) {
    return word[0] == '\r' && word != context->buffer + len + 1;
}

// Splits the copied line a character at a time into at most
// PARSER_MAX_WORDS words; the lines the bit masks leave (quotes, escapes,
// carriage returns, long lines, the alternate syntax) are seldom on the
// road of a line, so this is built for size.  With `lone_terminator` a
// word that begins with a carriage return refuses the line.
__attribute__((cold, noinline)) int split_by_character(parser_config_t *context,
                                                       size_t len,
                                                       bool lone_terminator) {
    char *buffer = context->buffer;
    const bool alternate = context->alt_syntax != 0;
    const bool classify = context->alt_syntax == 1;
    // Offsets are 16-bit: a word starting beyond them cannot be stored.
    const bool beyond_offsets = len + 3 > UINT16_MAX;
    int32_t count = 0;
    char *scan = buffer;
    while (scan != nullptr) {
        const char *scan_start = scan;
        while (*scan == ' ' || *scan == '\t')
            scan++;
        if (*scan == '\0')
            break;
        char *start = scan;
        if (beyond_offsets && start - buffer > UINT16_MAX)
            return refuse_line(context, "Line too long.");
        int status = read_word(context, alternate, &scan, scan_start, len);
        if (status != 0)
            return status;
        if (lone_terminator && ends_line_early(context, start, len)) {
            context->word = start;
            return refuse_line(context, "Carriage return inside line.");
        }
        context->words[count] = start;
        context->word_offsets[count] = static_cast<uint16_t>(start - buffer);
        if (classify)
            classify_word(context, start);
        context->word_count = ++count;
        if (count == PARSER_MAX_WORDS)
            break;
    }
    context->status = PARSER_SUCCESS;
    return PARSER_SUCCESS;
}

// Splits the line into at most PARSER_MAX_WORDS words in the context's
// buffer; every line that fits ends with the terminator word "\r".  With
// `plain` the bit masks split what they can; kLoneTerminator as for
// split_by_character's lone_terminator.
template <bool kLoneTerminator>
int convert_to_words(const char *line, parser_config_t *context, bool plain) {
    size_t len = strlen(line);
    if (static_cast<uint64_t>(len) + 3 > context->buffer_size)
        return refuse_line(context, "Line too long.");
    context->word_count = 0;
    context->word_kind = -1;
    context->in_parens = 0;
    if (!copy_line(line, len, context, plain))
        return split_by_character(context, len, kLoneTerminator);
    context->status = PARSER_SUCCESS;
    return PARSER_SUCCESS;
}

}  // namespace

int parser_convert_to_words(const char *line, parser_config_t *context) {
    return convert_to_words<true>(line, context, true);
}

int engine_convert_to_words_by_character(const char *line,
                                         parser_config_t *context) {
    return convert_to_words<true>(line, context, false);
}

int parser_string_to_argv(const char *line, char ***argv) {
    size_t size = strlen(line) + 3;
    char *buffer = static_cast<char *>(malloc(size));
    parser_config_t *context =
        static_cast<parser_config_t *>(malloc(sizeof(parser_config_t)));
    int result = 0;
    if (buffer != nullptr && context != nullptr) {
        parser_init_config(context);
        context->buffer = buffer;
        context->buffer_size = static_cast<uint32_t>(size);
        // Its words run nothing: a word that begins with a carriage return
        // is one like any other.
        if (size <= UINT32_MAX &&
            convert_to_words<false>(line, context, true) == PARSER_SUCCESS) {
            // The terminator word is the one at the appended carriage
            // return; a line of 50 or more words has none.
            int n = context->word_count;
            if (n > 0 && context->words[n - 1] == buffer + (size - 2))
                n--;
            if (n > 0) {
                char **array = static_cast<char **>(
                    malloc(sizeof(char *) * static_cast<size_t>(n)));
                if (array != nullptr) {
                    *argv = array;
                    while (result < n &&
                           (array[result] = strdup(context->words[result])) !=
                               nullptr)
                        result++;
                    if (result == 0) {  // nothing copied: keep nothing
                        free(array);
                        *argv = nullptr;
                    }
                }
            }
        }
    }
    free(context);
    base_free_wiped(buffer, size);  // the line's words
    return result;
}
