// The command history: oldest entry at the head, newest at the tail, and
// the client's walk over it (editor_history_next).
// May call: the editor's display primitives, the list and the output services.

#include <stdlib.h>
#include <string.h>

#include "cliparse.h"
#include "editor/editor_private.h"

namespace {

const char kNotStored[] = "Command not stored in history.";

bool is_blank(const char *line) {
    for (; *line != '\0'; line++)
        if (*line != ' ')
            return false;
    return true;
}

char *copy_text(const char *text, size_t length) {
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

editor_history_entry_t *entry_of(void *element) {
    return static_cast<editor_history_entry_t *>(element);
}

// Takes the oldest entries off until there is room for one more; returns
// the record of the last one taken (its text freed) for reuse, or null.
editor_history_entry_t *make_room(editor_config_t *editor) {
    editor_history_entry_t *reuse = nullptr;
    while (editor->history->count >= editor->history_max) {
        editor_history_entry_t *oldest =
            entry_of(list_yank_head(editor->history));
        editor->history_pos = nullptr;
        if (oldest == nullptr)
            break;
        base_free_text(oldest->text);
        free(reuse);
        reuse = oldest;
    }
    return reuse;
}

// Copies text into the line, cut to line_max characters.
void set_line(editor_config_t *editor, const char *text) {
    size_t length = strlen(text);
    size_t room =
        editor->line_max > 0 ? static_cast<size_t>(editor->line_max) : 0;
    if (length > room)
        length = room;
    memcpy(editor->line, text, length);
    editor->line[length] = '\0';
}

// Shows a line just put into the buffer, cursor at its end and the end in
// view.
void show_new_line(editor_config_t *editor) {
    editor->line_len = static_cast<int32_t>(strlen(editor->line));
    editor->cursor = editor->line_len;
    int start = editor->line_len + editor_prompt_length(editor) -
                editor->screen_width + 10;
    editor->window_start = start > 0 ? start : 0;
    editor_recompute_flags(editor);
    editor_scroll_display(0, editor);
}

void history_back(editor_config_t *editor) {
    list_t *history = editor->history;
    if (editor->history_pos == nullptr) {
        editor->history_pos = entry_of(list_get_tail(history));
    } else if (editor->history_pos == list_get_head(history)) {
        editor_beep(0);
        return;
    } else {
        editor->history_pos =
            entry_of(list_get_prev(history, editor->history_pos));
    }
    if (editor->history_pos == nullptr) {
        editor_beep(0);
        return;
    }
    if (editor->saved_line == nullptr) {
        editor->saved_line = copy_text(editor->line, strlen(editor->line));
        if (editor->saved_line == nullptr) {
            editor_beep(0);
            return;
        }
    }
    set_line(editor, editor->history_pos->text);
    show_new_line(editor);
}

void history_forward(editor_config_t *editor) {
    editor->history_pos =
        entry_of(list_get_next(editor->history, editor->history_pos));
    if (editor->history_pos != nullptr) {
        set_line(editor, editor->history_pos->text);
    } else if (editor->saved_line != nullptr) {
        set_line(editor, editor->saved_line);
        base_free_text(editor->saved_line);
        editor->saved_line = nullptr;
    } else {
        editor_beep(0);
        return;
    }
    show_new_line(editor);
}

}  // namespace

void editor_history_create(editor_config_t *editor) {
    editor->history = list_create("parser cmd history", 0);
    editor->history_pos = nullptr;
    if (editor->history == nullptr) {
        base_low_memory("Command history has been disabled.");
        editor->history_max = 0;
    }
}

const editor_history_entry_t *editor_history_next(
    const editor_config_t *editor, const editor_history_entry_t *entry) {
    if (editor->history == nullptr)
        return nullptr;
    void *next = entry == nullptr ? list_get_head(editor->history)
                                  : list_get_next(editor->history, entry);
    return static_cast<const editor_history_entry_t *>(next);
}

// Keeps at most history_max lines, never a blank line, never the same line
// twice in a row; on shortage the line is dropped with a notice.
void editor_history_add_entry(editor_config_t *editor, const char *line) {
    if (editor->history == nullptr || line == nullptr || is_blank(line))
        return;
    editor_history_entry_t *newest = entry_of(list_get_tail(editor->history));
    if (newest != nullptr && newest->text != nullptr &&
        strcmp(newest->text, line) == 0) {
        editor->history_pos = nullptr;
        return;
    }
    editor_history_entry_t *entry = make_room(editor);
    if (entry == nullptr) {
        entry = static_cast<editor_history_entry_t *>(malloc(sizeof *entry));
        if (entry == nullptr) {
            base_low_memory(kNotStored);
            return;
        }
    }
    entry->text = copy_text(line, strlen(line));
    if (entry->text == nullptr) {
        base_low_memory(kNotStored);
        free(entry);
        return;
    }
    list_append(editor->history, &entry->link);
    editor->history_pos = nullptr;
}

void editor_history_key(int c, parser_config_t * /*context*/,
                        editor_config_t *editor) {
    if (editor->history == nullptr)
        return;
    if (editor_key_is(c, editor->history_prev_key))
        history_back(editor);
    else if (editor_key_is(c, editor->history_next_key))
        history_forward(editor);
}
