// Terminal key sequences (EDITOR_OPT_KEYS): what VT100 and xterm send for
// the arrows, Home, End, Delete and Insert, and the word motions, decoded
// from one table, a byte at a time so that a sequence may arrive split
// across reads.
// May call: the editor's primitives.

#include <stddef.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

enum State : uint8_t { kIdle, kEscape, kCsi, kSs3 };
enum Word : int8_t { kNoWord, kWordBack, kWordForward };

// A sequence after ESC and the key field it acts as, by its offset in the
// record (0, the prompt's, for none), or a word motion; neither:
// recognised and ignored, as Insert is.
struct Sequence {
    char text[6];
    uint8_t key;
    Word word;
};

#define KEY(field) static_cast<uint8_t>(offsetof(editor_config_t, field))

const Sequence kSequences[] = {
    {"[A", KEY(history_prev_key), kNoWord},
    {"[B", KEY(history_next_key), kNoWord},
    {"[C", KEY(forward_key), kNoWord},
    {"[D", KEY(back_key), kNoWord},
    {"[H", KEY(home_key), kNoWord},
    {"[F", KEY(end_key), kNoWord},
    {"[1~", KEY(home_key), kNoWord},
    {"[7~", KEY(home_key), kNoWord},
    {"[4~", KEY(end_key), kNoWord},
    {"[8~", KEY(end_key), kNoWord},
    {"[3~", KEY(delete_key), kNoWord},
    {"[2~", 0, kNoWord},
    {"OA", KEY(history_prev_key), kNoWord},
    {"OB", KEY(history_next_key), kNoWord},
    {"OC", KEY(forward_key), kNoWord},
    {"OD", KEY(back_key), kNoWord},
    {"OH", KEY(home_key), kNoWord},
    {"OF", KEY(end_key), kNoWord},
    {"[1;5C", 0, kWordForward},
    {"[1;5D", 0, kWordBack},
    {"[1;3C", 0, kWordForward},
    {"[1;3D", 0, kWordBack},
    {"f", 0, kWordForward},
    {"b", 0, kWordBack},
    {"\x7f", KEY(word_erase_key), kNoWord},
    {"\b", KEY(word_erase_key), kNoWord},
};

#undef KEY

bool is_space(char c) { return c == ' '; }

int word_target(const editor_config_t *editor, Word word) {
    int pos = editor->cursor;
    if (word == kWordForward) {
        while (pos < editor->line_len && is_space(editor->line[pos]))
            pos++;
        while (pos < editor->line_len && !is_space(editor->line[pos]))
            pos++;
    } else {
        while (pos > 0 && is_space(editor->line[pos - 1]))
            pos--;
        while (pos > 0 && !is_space(editor->line[pos - 1]))
            pos--;
    }
    return pos;
}

// A complete sequence: its action, or the bell for one not in the table.
int finish(EditorSide *side, editor_config_t *editor, int *key) {
    side->seq_state = kIdle;
    if (side->seq_len < sizeof side->seq) {
        side->seq[side->seq_len] = '\0';
        for (const Sequence &s : kSequences) {
            if (strcmp(s.text, side->seq) != 0)
                continue;
            if (s.key != 0)
                *key = reinterpret_cast<const unsigned char *>(editor)[s.key];
            else if (s.word != kNoWord)
                editor_step_cursor_to(word_target(editor, s.word), editor);
            return kEditorSeqDone;
        }
    }
    editor_beep(0);
    return kEditorSeqDone;
}

void keep(EditorSide *side, int c) {
    if (side->seq_len < sizeof side->seq)
        side->seq[side->seq_len++] = static_cast<char>(c);
    else
        side->seq_len = sizeof side->seq;  // too long: unknown when it ends
}

}  // namespace

int editor_feed_sequence(int c, editor_config_t *editor, int *key) {
    EditorSide *side = editor_side(editor);
    *key = 0;
    if (side->seq_state == kIdle) {
        if (c != 27)
            return kEditorSeqPass;
        side->seq_state = kEscape;
        side->seq_len = 0;
        return kEditorSeqPending;
    }
    if (c == -1 || c == 27 || (c >= 0 && c < 0x20 && c != 8)) {
        // Broken off: the bell; the new character is read afresh.
        side->seq_state = kIdle;
        editor_beep(0);
        return editor_feed_sequence(c, editor, key);
    }
    keep(side, c);
    if (side->seq_state == kEscape) {
        if (c == '[')
            side->seq_state = kCsi;
        else if (c == 'O')
            side->seq_state = kSs3;
        else
            return finish(side, editor, key);
        return kEditorSeqPending;
    }
    // A CSI sequence ends at its final byte; SS3 takes a single one.
    if (side->seq_state == kCsi && c >= 0x20 && c <= 0x3F)
        return kEditorSeqPending;
    if (c < 0x40 || c > 0x7E)
        side->seq_len = sizeof side->seq;  // malformed
    return finish(side, editor, key);
}
