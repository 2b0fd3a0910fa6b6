// The keyword rule's quick forms against the rule itself: the index's
// answer from a copy of the text and the passes' first-byte test must
// agree with the full comparison wherever they answer, for every word and
// text over bytes that are case pairs, ASCII pairs one case bit apart that
// are no letters, and bytes above ASCII.
#include "nodes/keyword_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kBytes[] = {'a', 'A', 'i', 'I',    'z',    '@',   '`',
                       '[', '{', '0', '\x80', '\xc4', '\xe4'};

// Every string of one to `most` bytes of kBytes.
std::vector<std::string> strings(size_t most) {
    std::vector<std::string> all = {""};
    std::vector<std::string> out;
    for (size_t length = 1; length <= most; length++) {
        std::vector<std::string> longer;
        for (const std::string &s : all)
            for (char c : kBytes)
                longer.push_back(s + c);
        out.insert(out.end(), longer.begin(), longer.end());
        all = longer;
    }
    return out;
}

parser_keyword_node_t keyword(const std::string &text, int ignore_case) {
    parser_keyword_node_t kw{};
    kw.keyword = text.c_str();
    kw.ignore_case = ignore_case;
    return kw;
}

TEST(KeywordRule, QuickFormsAnswerAsTheRule) {
    const std::vector<std::string> texts = strings(2), words = strings(3);
    int compared = 0;
    for (int folds = 0; folds <= 1; folds++) {
        for (const std::string &text : texts) {
            parser_keyword_node_t kw = keyword(text, folds);
            char copy[8] = {};
            text.copy(copy, sizeof copy - 1);
            for (const std::string &word : words) {
                const char *rest = nodes_keyword_rest(word.c_str(), &kw);
                int match = nodes_keyword_match(rest);
                SCOPED_TRACE("text '" + text + "' word '" + word + "'" +
                             (folds != 0 ? " ignoring case" : ""));
                EXPECT_EQ(rest, nodes_keyword_rest(word.c_str(), text.c_str(),
                                                   folds != 0));
                EXPECT_EQ(
                    nodes_keyword_rest_in_pass(
                        &kw, word.c_str(), static_cast<unsigned char>(word[0])),
                    rest);
                int quick =
                    nodes_keyword_copy_match(word.c_str(), copy, folds != 0);
                if (quick != 0) {
                    EXPECT_EQ(quick, match);
                    compared++;
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(KeywordRule, EntryOnlyWhenTheKeywordSavesOne) {
    parser_keyword_node_t kw = keyword("show", 0);
    kw.result_value.u32 = 7;
    parser_result_t entry{};
    EXPECT_FALSE(nodes_keyword_entry(&kw, &entry));
    EXPECT_EQ(entry.kind, 0u);
    kw.save_result = 1;
    ASSERT_TRUE(nodes_keyword_entry(&kw, &entry));
    EXPECT_EQ(entry.kind, static_cast<uint32_t>(PARSER_VALUE_KEYWORD));
    EXPECT_EQ(entry.value.u32, 7u);
}

}  // namespace
