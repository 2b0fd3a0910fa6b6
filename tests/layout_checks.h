/* Record layouts of cliparse.h on LP64 platforms, checked at compile time
 * by a C11 and a C++17 translation unit.  The offsets follow the documented
 * field order; any reordering or resizing of a field fails the build. */
#ifndef CLIPARSE_LAYOUT_CHECKS_H
#define CLIPARSE_LAYOUT_CHECKS_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "cliparse.h"

/* Turns the expected layout into static assertions, so including it costs no code or data. AT pins
   the offset of one field and names it in the message, as in "list_t.head"; SIZE pins the whole
   record and so also catches a change in its last field or tail padding. The table applies where
   uintptr_t is 64 bits wide and vanishes elsewhere. Both macros are undefined at the end, which
   keeps their short names out of the including file. */
#define AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field)
/* C11 gets static_assert as a macro from assert.h while C++ has it as a keyword, so that include
   is what lets one spelling serve both languages. */
#define SIZE(type, size) static_assert(sizeof(type) == (size), #type)

#if UINTPTR_MAX == 0xffffffffffffffffu

/* The table keeps several checks to a line. */
/* clang-format off */
AT(list_node_t, next, 0); AT(list_node_t, prev, 8); SIZE(list_node_t, 16);
/* Two four-byte slots, magic and offset, fill the first eight bytes, so head is aligned for a
   pointer without padding. */
AT(list_t, magic, 0); AT(list_t, offset, 4); AT(list_t, head, 8);
AT(list_t, tail, 16); AT(list_t, count, 24); AT(list_t, name, 32);
SIZE(list_t, 40);

/* A value must fit eight bytes: a 64-bit number, a pointer, or the six bytes of an Ethernet
   address with two to spare. */
SIZE(parser_value_t, 8);
AT(parser_node_t, type, 0); AT(parser_node_t, next, 8);
AT(parser_node_t, alternative, 16); AT(parser_node_t, help, 24);
/* The 40 bytes here are the base of the typed nodes below, whose own first field starts at offset
   40. Growing the common node moves them too. */
AT(parser_node_t, level, 32); SIZE(parser_node_t, 40);
AT(parser_node_ops_t, parse, 0); AT(parser_node_ops_t, expand, 8);
AT(parser_node_ops_t, display_help, 16);
AT(parser_node_ops_t, display_debug, 24); AT(parser_node_ops_t, cleanup, 32);
AT(parser_tree_t, root, 0); AT(parser_tree_t, ops, 8);
AT(parser_subtree_t, root, 0); AT(parser_subtree_t, id, 8);
AT(parser_result_t, kind, 0); AT(parser_result_t, value, 8);
AT(parser_result_t, node, 16); AT(parser_result_t, subtree, 24);
SIZE(parser_result_t, 32);
AT(parser_results_t, count, 0); AT(parser_results_t, entries, 8);
/* 8 bytes up to the entries plus 20 entries of 32 bytes make 648, so this check also fixes the
   capacity of the block. */
SIZE(parser_results_t, 648);
AT(parser_state_t, word, 0); AT(parser_state_t, word_index, 8);
AT(parser_state_t, node, 16); AT(parser_state_t, subtree, 24);
AT(parser_state_t, results, 32); SIZE(parser_state_t, 40);
AT(parser_breadcrumbs_t, count, 0); AT(parser_breadcrumbs_t, crumbs, 4);
AT(parser_breadcrumb_t, type, 0); AT(parser_breadcrumb_t, id, 4);
/* The count takes 4 bytes and leaves 160, room for 20 crumbs of 8 bytes. */
SIZE(parser_breadcrumbs_t, 164);
AT(parser_help_line_t, next, 0); AT(parser_help_line_t, help, 8);
AT(parser_help_line_t, syntax, 16);

AT(parser_config_t, buffer, 0); AT(parser_config_t, buffer_size, 8);
AT(parser_config_t, reserved1, 12); AT(parser_config_t, level, 16);
/* From 24 to 424 there are 400 bytes, 50 word pointers; the offsets then take 100 bytes up to 524,
   two for each of those 50 words. Changing the word capacity shifts everything behind it. */
AT(parser_config_t, words, 24); AT(parser_config_t, word_offsets, 424);
AT(parser_config_t, word_count, 524); AT(parser_config_t, tree, 528);
/* The stack spans 544 to 944, again 400 bytes. */
AT(parser_config_t, alt_tree, 536); AT(parser_config_t, stack, 544);
AT(parser_config_t, stack_depth, 944); AT(parser_config_t, word_limit, 948);
AT(parser_config_t, word, 952); AT(parser_config_t, word_index, 960);
AT(parser_config_t, node, 968); AT(parser_config_t, results, 976);
AT(parser_config_t, breadcrumbs, 984); AT(parser_config_t, best_match, 992);
AT(parser_config_t, possible_match, 1000);
AT(parser_config_t, expansion_match, 1008);
AT(parser_config_t, reserved2, 1016); AT(parser_config_t, stop_index, 1020);
AT(parser_config_t, stop_offset, 1024); AT(parser_config_t, stop_level, 1032);
AT(parser_config_t, status, 1040); AT(parser_config_t, error_text, 1048);
AT(parser_config_t, error_hook, 1056);
AT(parser_config_t, error_hook_done, 1064); AT(parser_config_t, editor, 1072);
AT(parser_config_t, help_list, 1080);
AT(parser_config_t, help_collecting, 1088);
AT(parser_config_t, reserved3, 1092); AT(parser_config_t, reserved4, 1096);
AT(parser_config_t, reserved5, 1100); AT(parser_config_t, reserved6, 1104);
AT(parser_config_t, dyn_exact, 1108); AT(parser_config_t, dyn_possible, 1112);
AT(parser_config_t, dyn_no_match, 1116); AT(parser_config_t, reserved7, 1120);
AT(parser_config_t, dyn_candidates, 1128);
/* The 40 bytes up to 1848 equal the size of list_t checked above. */
AT(parser_config_t, dyn_subtrees, 1808); AT(parser_config_t, reserved8, 1848);
AT(parser_config_t, word_kind, 1852); AT(parser_config_t, reserved9, 1856);
AT(parser_config_t, in_parens, 1860); AT(parser_config_t, alt_syntax, 1864);
AT(parser_config_t, chassis_line, 1868);
/* The store starts at 1872 and is 164 bytes long, ending at 2036; four bytes of padding round the
   record up to 2040, a multiple of the pointer alignment. */
AT(parser_config_t, breadcrumb_store, 1872); SIZE(parser_config_t, 2040);

/* With the common node at offset 0, a pointer to it and a pointer to the whole keyword node have
   the same address, which converting between the two relies on. */
AT(parser_keyword_node_t, node, 0); AT(parser_keyword_node_t, keyword, 40);
AT(parser_keyword_node_t, hidden, 48);
AT(parser_keyword_node_t, save_result, 52);
AT(parser_keyword_node_t, result_value, 56);
AT(parser_keyword_node_t, ignore_case, 64); SIZE(parser_keyword_node_t, 72);
AT(parser_boolean_node_t, true_text, 40);
AT(parser_boolean_node_t, false_text, 48);
AT(parser_end_of_line_node_t, action, 40);
AT(parser_end_of_line_node_t, action_arg, 48);
/* The maximum comes before the minimum, which matters to positional initialisers: ending one with
   10, 1 gives the range 1 to 10. */
AT(parser_unsigned_number_node_t, max, 40);
AT(parser_unsigned_number_node_t, min, 48);
AT(parser_signed_number_node_t, max, 40);
AT(parser_signed_number_node_t, min, 48);
AT(parser_address_node_t, max, 40); AT(parser_address_node_t, min, 48);
AT(parser_ipaddress_node_t, allow_names, 40);
AT(parser_dynamic_node_t, callbacks, 40);
AT(parser_dynamic_ops_t, parse, 0); AT(parser_dynamic_ops_t, expand, 8);
AT(parser_dynamic_ops_t, display_help, 16);
AT(parser_dynamic_ops_t, display_debug, 24);
AT(parser_subtree_node_t, subtree, 40);
AT(parser_subtree_node_t, loop_check, 48);
/* The first two fields have the same offsets as in parser_subtree_node_t; the generator's own
   fields begin at 56. */
AT(parser_dyn_subtree_node_t, subtree, 40);
AT(parser_dyn_subtree_node_t, loop_check, 48);
AT(parser_dyn_subtree_node_t, generate, 56);
AT(parser_dyn_subtree_node_t, generated, 64);
AT(parser_dyn_subtree_node_t, dyn_id, 68);
SIZE(parser_dyn_subtree_node_t, 72);
/* These offsets leave 32 bytes for the keyword and 64 for the help text, terminators included. */
AT(parser_dyn_entry_t, keyword, 0); AT(parser_dyn_entry_t, help, 32);
AT(parser_dyn_entry_t, result_value, 96);
AT(parser_dyn_entry_t, save_result, 104); SIZE(parser_dyn_entry_t, 112);

AT(parser_io_vector_t, io_getchar, 0); AT(parser_io_vector_t, io_putchar, 8);
AT(parser_io_vector_t, io_vprintf, 16);
AT(parser_build_stamp_t, release, 0); AT(parser_build_stamp_t, build, 8);

AT(editor_history_entry_t, link, 0); AT(editor_history_entry_t, text, 16);
AT(editor_config_t, prompt, 0); AT(editor_config_t, header, 8);
AT(editor_config_t, line, 16); AT(editor_config_t, line_max, 24);
AT(editor_config_t, history_max, 28); AT(editor_config_t, screen_width, 32);
AT(editor_config_t, scroll_step, 36); AT(editor_config_t, screen_height, 40);
/* The key settings are single bytes from 44 to 61, so swapping two of them changes no size and
   just these offsets reveal it. Two bytes of padding then bring line_len to 64. */
AT(editor_config_t, backspace_key, 44);
AT(editor_config_t, backspace2_key, 45);
AT(editor_config_t, word_erase_key, 46); AT(editor_config_t, kill_key, 47);
AT(editor_config_t, end_key, 48); AT(editor_config_t, home_key, 49);
AT(editor_config_t, delete_key, 50); AT(editor_config_t, back_key, 51);
AT(editor_config_t, forward_key, 52);
AT(editor_config_t, kill_to_end_key, 53);
AT(editor_config_t, redraw_key, 54); AT(editor_config_t, redraw2_key, 55);
AT(editor_config_t, history_prev_key, 56);
AT(editor_config_t, history_next_key, 57);
AT(editor_config_t, complete_key, 58); AT(editor_config_t, help_key, 59);
AT(editor_config_t, complete2_key, 60); AT(editor_config_t, spare_key, 61);
AT(editor_config_t, line_len, 64); AT(editor_config_t, cursor, 68);
AT(editor_config_t, cursor_col, 72); AT(editor_config_t, window_start, 76);
AT(editor_config_t, text_col, 80); AT(editor_config_t, drawn_end, 84);
AT(editor_config_t, in_quotes, 88); AT(editor_config_t, spare, 92);
AT(editor_config_t, eof, 96); AT(editor_config_t, error_shown, 100);
AT(editor_config_t, in_parens, 104); AT(editor_config_t, dot_mode, 108);
AT(editor_config_t, saved_line, 112); AT(editor_config_t, history, 120);
AT(editor_config_t, history_pos, 128); AT(editor_config_t, saved_tty, 136);
/* The size of struct termios belongs to the platform, so this offset is computed. With the 60
   bytes glibc uses on x86-64 it is 136 + 60 + 4 = 200, aligned for a pointer. */
AT(editor_config_t, idle_hook, 136 + sizeof(struct termios) + 4);
/* clang-format on */

#endif /* LP64 */

#undef AT
#undef SIZE

#endif /* CLIPARSE_LAYOUT_CHECKS_H */
