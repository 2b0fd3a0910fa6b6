/* Operations of the language's own forms of the library's node types
 * (tools/grammar/forms.h): C99 that also compiles as C++17, using only
 * cliparse.h and <string.h>.  The loader compiles this file (forms_rows.c);
 * cliparse-gen writes the sections a grammar uses into its output, with
 * P_ replaced by the grammar's prefix, so that neither adds a byte to the
 * device library.  Each section begins with a "form:" comment line and
 * holds what its form needs; the refusals say what the library's own
 * nodes say, through parser_error as they do. */

/* form: dotted_mac */
/* The Ethernet address as three groups of four hexadecimal digits,
 * 0011.22aa.bbcc: one hexadecimal digit's value, or -1. */
static int P_dotted_mac_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Reads the whole word into six bytes; 0 unless it has that form. */
static int P_dotted_mac_read(const char *word, uint8_t bytes[6]) {
    int group = 0;
    for (group = 0; group < 3; group++) {
        int value = 0;
        int i = 0;
        for (i = 0; i < 4; i++) {
            int digit = P_dotted_mac_digit(*word++);
            if (digit < 0)
                return 0;
            value = value * 16 + digit;
        }
        if (*word++ != (group < 2 ? '.' : '\0'))
            return 0;
        bytes[2 * group] = (uint8_t)(value >> 8);       /* NOLINT */
        bytes[2 * group + 1] = (uint8_t)(value & 0xff); /* NOLINT */
    }
    return 1;
}

/* The probe matches partly on the characters alone; the results call
 * reads the word and stores an Ethernet address as the library's node
 * does, or refuses it with that node's message. */
static int P_dotted_mac_parse(const char *word, const parser_node_t *node,
                              parser_config_t *context,
                              parser_results_t *results, int *match) {
    uint8_t bytes[6];
    const char *c = word;
    (void)node;
    if (results == NULL) {
        while (*c != '\0' && (*c == '.' || P_dotted_mac_digit(*c) >= 0))
            c++;
        *match = *c == '\0' ? PARSER_MATCH_PARTIAL : PARSER_MATCH_NONE;
        return *c == '\0';
    }
    if (!P_dotted_mac_read(word, bytes)) {
        parser_error(context, "Malformed Ethernet address.");
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    *match = PARSER_MATCH_EXACT;
    if (results->count < PARSER_MAX_RESULTS) {
        parser_result_t *entry = &results->entries[results->count++];
        entry->kind = PARSER_VALUE_ETHADDRESS;
        memcpy(entry->value.bytes, bytes, sizeof bytes);
    }
    return 1;
}

static void P_dotted_mac_display_help(const parser_node_t *node,
                                      parser_config_t *context) {
    parser_display_help_text("<H.H.H>", 0, node->help != NULL ? node->help : "",
                             context);
}

/* form: contiguous_mask */
/* A mask whose one bits are contiguous from the top (a prefix length
 * always is); every other word is the library's mask node's. */
static int P_contiguous_mask_parse(const char *word, const parser_node_t *node,
                                   parser_config_t *context,
                                   parser_results_t *results, int *match) {
    uint32_t mask = 0;
    if (results != NULL && ascii_to_ipmask(word, &mask) != 0 &&
        ((~mask) & (~mask + 1)) != 0) {
        parser_error(context, "Malformed IP mask.");
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return parser_sub_parse_ipmask(word, node, context, results, match);
}

/* form: strict_host */
/* A host node that takes a word of digits and dots only as an address:
 * one that is no valid address is malformed, not a host name. */
static int P_strict_host_parse(const char *word, const parser_node_t *node,
                               parser_config_t *context,
                               parser_results_t *results, int *match) {
    uint32_t address = 0;
    if (results != NULL && word[strspn(word, "0123456789.")] == '\0' &&
        ascii_to_ipaddress(word, &address) == 0) {
        parser_error(context, "Malformed IP address.");
        *match = PARSER_MATCH_NONE;
        return 0;
    }
    return parser_sub_parse_ipaddress(word, node, context, results, match);
}

/* form: line */
/* LINE, the rest of the line: a string node that a repetition enters again
 * for every word up to the end of the line.  Its first word leaves the one
 * entry (a later word finds the entry of the word before it of the same
 * node type and leaves none), so a long line does not fill the results
 * block. */
static int P_line_parse(const char *word, const parser_node_t *node,
                        parser_config_t *context, parser_results_t *results,
                        int *match) {
    const parser_node_t *before =
        results != NULL && results->count > 0
            ? results->entries[results->count - 1].node
            : NULL;
    if (before != NULL && before->type == node->type && word[0] != '\r')
        return 1;
    return parser_sub_parse_string(word, node, context, results, match);
}

static void P_line_display_help(const parser_node_t *node,
                                parser_config_t *context) {
    parser_display_help_text("LINE", 0, node->help != NULL ? node->help : "",
                             context);
}
