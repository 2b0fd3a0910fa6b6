// Outside text quoted in a message: control bytes shown as \xHH, so that a
// word or a file's line cannot steer the operator's terminal; printable
// text, UTF-8 characters included, byte for byte as it came.
#include <gtest/gtest.h>

#include <string>

#include "base/base_private.h"

namespace {

struct QuoteCase {
    const char *name;
    const char *text;
    const char *shown;
};

class Quoted : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoted, ControlBytesAreEscapedAndTheRestKept) {
    const QuoteCase &t = GetParam();
    EXPECT_EQ(std::string(BaseQuotedText(t.text).c_str()), t.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Quoted,
    testing::Values(
        QuoteCase{"Printable", "show ip 'x' \\ \"y\" ~",
                  "show ip 'x' \\ \"y\" ~"},
        QuoteCase{"Empty", "", ""},
        // A title change, a screen clear and a colour.
        QuoteCase{"TitleSequence", "a\x1b]0;owned\x07z",
                  "a\\x1b]0;owned\\x07z"},
        QuoteCase{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        QuoteCase{"Colour", "\x1b[31mred", "\\x1b[31mred"},
        QuoteCase{"OtherControls", "\r\n\t\b\x01\x1f",
                  "\\x0d\\x0a\\x09\\x08\\x01\\x1f"},
        QuoteCase{"Delete", "rub\x7f", "rub\\x7f"},
        // UTF-8 words stay whole, their continuation bytes (0x80-0xbf)
        // included.
        QuoteCase{"Utf8Word",
                  "gr\xc3\xbc\xc3\x9f"
                  "e-\xe2\x82\xac-\xf0\x9f\x98\x80",
                  "gr\xc3\xbc\xc3\x9f"
                  "e-\xe2\x82\xac-\xf0\x9f\x98\x80"},
        QuoteCase{"Utf8WithContinuationInC1Range", "\xc4\x80\xe2\x80\x9c",
                  "\xc4\x80\xe2\x80\x9c"},
        // A C1 control byte of its own (CSI in Latin-1), and one encoded in
        // UTF-8 (U+009B), are controls.
        QuoteCase{"LoneC1",
                  "a\x9b"
                  "2Jb",
                  "a\\x9b2Jb"},
        // The last C1 byte (APC), and the first byte after them.
        QuoteCase{"LastLoneC1", "a\x9f", "a\\x9f"},
        QuoteCase{"AfterTheC1Bytes", "a\xa0", "a\xa0"},
        QuoteCase{"EncodedC1",
                  "a\xc2\x9b"
                  "2J",
                  "a\\xc2\\x9b2J"},
        QuoteCase{"NoBreakSpaceIsKept",
                  "a\xc2\xa0"
                  "b",
                  "a\xc2\xa0"
                  "b"},
        // A lead byte whose character is cut or malformed is kept as a
        // byte; the C1 bytes after it are not taken for its continuation.
        QuoteCase{"CutCharacterAtTheEnd", "ab\xe2\x82", "ab\xe2\\x82"},
        QuoteCase{"OverlongEscape", "\xe0\x80\x9b", "\xe0\\x80\\x9b"},
        QuoteCase{"NoLeadThenC1Bytes", "\xf5\x9b\x9b\x9b",
                  "\xf5\\x9b\\x9b\\x9b"},
        QuoteCase{"Latin1Letters", "caf\xe9 \xff", "caf\xe9 \xff"}),
    [](const testing::TestParamInfo<QuoteCase> &info) {
        return std::string(info.param.name);
    });

// Printable text is passed over eight bytes at a time: a control byte is
// found at every place of texts of every length around those eight.
TEST(BaseQuotedText, AControlIsFoundAtEveryPlace) {
    const char controls[] = {'\x01', '\x1b', '\x1f', '\x7f'};
    for (size_t length = 1; length <= 20; length++) {
        std::string printable(length, '~');
        printable[0] = ' ';  // the bounds of the printable range
        EXPECT_EQ(BaseQuotedText(printable.c_str()).c_str(),
                  std::string(printable));
        for (size_t at = 0; at < length; at++) {
            for (char c : controls) {
                std::string text = printable;
                text[at] = c;
                std::string shown = printable.substr(0, at) + "\\x" +
                                    (c == '\x7f'   ? "7f"
                                     : c == '\x01' ? "01"
                                     : c == '\x1b' ? "1b"
                                                   : "1f") +
                                    printable.substr(at + 1);
                EXPECT_EQ(BaseQuotedText(text.c_str()).c_str(), shown)
                    << "length " << length << " at " << at;
            }
        }
    }
}

TEST(BaseQuotedText, NullReadsAsEmpty) {
    EXPECT_STREQ(BaseQuotedText(nullptr).c_str(), "");
}

// Printable text is the text itself, not a copy: no length limit, no cost.
TEST(BaseQuotedText, PrintableTextIsNotCopied) {
    std::string long_text(5000, 'w');
    BaseQuotedText quoted(long_text.c_str());
    EXPECT_EQ(quoted.c_str(), long_text.c_str());
}

// An escaped text is bounded: a long run of controls is cut, never a piece
// of an escape or of a UTF-8 character.
TEST(BaseQuotedText, ALongEscapedTextIsCutWhole) {
    std::string text;
    for (int i = 0; i < 200; i++)
        text += "\x1b\xc3\xa9";
    std::string shown = BaseQuotedText(text.c_str()).c_str();
    ASSERT_LT(shown.size(), 256u);
    ASSERT_GT(shown.size(), 200u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    std::string body = shown.substr(0, shown.size() - 3);
    std::string piece = "\\x1b\xc3\xa9";
    ASSERT_EQ(body.size() % piece.size(), 0u) << body;
    for (size_t i = 0; i < body.size(); i += piece.size())
        EXPECT_EQ(body.substr(i, piece.size()), piece);
}

}  // namespace
