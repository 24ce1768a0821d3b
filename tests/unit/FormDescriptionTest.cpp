// Reading and writing the text form description.
#include "vcl/FormDescription.h"
#include "support/Fixture.h"
#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

using vcl::Ident;
using vcl::IdentSet;
using vcl::PropertyValue;

// Parses small form texts and compares the resulting tree, objects with ordered properties and
// children, against values built by hand. Where design information is compiled in, one test goes
// the other way: it writes a tree, parses the text and writes it again. Broken texts come from a
// parameter table and are judged by the whole error message, line number included. The last two
// tests cover the conversion of UTF-8 text to the program's code page and a nesting far too deep
// to follow.
TEST(FormDescription, ReadsObjectsPropertiesAndValues) {
    auto root = vcl::ParseFormDescription(R"(// a comment
object Main: TMain
  Caption = 'It''s here'
  Left = -12
  Font.Style = [fsBold, fsItalic]
  Empty = []
  Position = poScreenCenter
  object Child: TLabel
    Visible = False
  end
end
)");
    EXPECT_EQ(root.name, "Main");
    EXPECT_EQ(root.className, "TMain");
    ASSERT_EQ(root.properties.size(), 5u);
    EXPECT_EQ(root.properties[0].first, "Caption");
    EXPECT_EQ(root.properties[0].second, PropertyValue(std::string("It's here")));
    EXPECT_EQ(root.properties[1].second, PropertyValue(-12LL));
    EXPECT_EQ(root.properties[2].first, "Font.Style");
    EXPECT_EQ(root.properties[2].second, PropertyValue(IdentSet{"fsBold", "fsItalic"}));
    EXPECT_EQ(root.properties[3].second, PropertyValue(IdentSet{}));
    EXPECT_EQ(root.properties[4].second, PropertyValue(Ident{"poScreenCenter"}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "Child");
    EXPECT_EQ(root.children[0].properties[0].second, PropertyValue(Ident{"False"}));
}

// Writing a description reads property values back: design-time information, which only the
// test build has. The 32-bit tier runs these tests against the shipped build's code, without it.
TEST(FormDescription, WritesWhatItReads) {
#ifndef VCL_DESIGN_INFO
    GTEST_SKIP() << fixture::kNoDesignInfo;
#else
    vcl::ObjectDescription root{"Main", "TMain", {}, {}};
    // The apostrophes need doubling in the text, and byte 0xE4 is a letter outside ASCII in code
    // page 1252, so this one value puts both the quoting and the character conversion through the
    // round trip.
    root.properties = {{"Caption", std::string("a 'quoted' \xE4")},
                       {"Left", 7LL},
                       {"Style", IdentSet{"x", "y"}},
                       {"Flag", Ident{"True"}}};
    root.children.push_back({"Child", "TLabel", {{"Top", -3LL}}, {}});
    std::string text = vcl::WriteFormDescription(root);
    auto again = vcl::ParseFormDescription(text);
    EXPECT_EQ(vcl::WriteFormDescription(again), text);
    // Equal texts alone would miss a value lost in the first writing, since both texts would then
    // lack it. Comparing with the original tree catches that.
    EXPECT_EQ(again.properties, root.properties);
    EXPECT_EQ(again.children[0].properties, root.children[0].properties);
#endif
}

struct MalformedCase {
    const char* text;
    const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.text;
}

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, RaisesAReadErrorNamingTheLine) {
    try {
        vcl::ParseFormDescription(GetParam().text);
        // FAIL records the failure and returns; it throws nothing that the handler below could
        // take for the expected error.
        FAIL() << "no error for: " << GetParam().text;
    } catch (const vcl::EReadError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FormDescription, Malformed,
    ::testing::Values(
        MalformedCase{"", "Fehler in der Formularbeschreibung, Zeile 1: 'object' erwartet"},
        MalformedCase{"object A: TA\n  Left = 1\n",
                      "Fehler in der Formularbeschreibung, Zeile 3: 'end' erwartet"},
        MalformedCase{"object A TA\nend",
                      "Fehler in der Formularbeschreibung, Zeile 1: ':' erwartet"},
        MalformedCase{"object A: TA\n  Caption = 'open\nend",
                      "Fehler in der Formularbeschreibung, Zeile 2: Zeichenkette nicht beendet"},
        MalformedCase{"object A: TA\n  Left = \nend",
                      "Fehler in der Formularbeschreibung, Zeile 3: Wert erwartet"},
        MalformedCase{"object A: TA\n  Left = -\nend",
                      "Fehler in der Formularbeschreibung, Zeile 2: Zahl erwartet"},
        MalformedCase{"object A: TA\n  Left = 99999999999999999999\nend",
                      "Fehler in der Formularbeschreibung, Zeile 2: Zahl erwartet"},
        MalformedCase{"object A: TA\n  S = [a b]\nend",
                      "Fehler in der Formularbeschreibung, Zeile 2: ',' erwartet"},
        MalformedCase{
            "object A: TA\nend\nend",
            "Fehler in der Formularbeschreibung, Zeile 3: Ende der Beschreibung erwartet"},
        MalformedCase{"object A: TA\n  Left = ?\nend",
                      "Fehler in der Formularbeschreibung, Zeile 2: Wert erwartet"}));

// The description is UTF-8; the program's texts are code page 1252, with nothing approximated.
TEST(FormDescription, TextIsConvertedToCodePage1252ExactlyOrRefused) {
    struct Case {
        const char* utf8;
        const char* ansi; // nullptr: refused
    };
    // The literals are split before "e" because a hexadecimal escape takes every hex digit that
    // follows: "\x9Fe" would be read as a single escape.
    for (const Case& c : {Case{"Stra\xC3\x9F"
                               "e \xE2\x82\xAC",
                               "Stra\xDF"
                               "e \x80"},
                          Case{"\xC4\x81", nullptr},     // a with macron: no "a"
                          Case{"\xE2\x88\x92", nullptr}, // minus sign: no "-"
                          Case{"\xFF", nullptr}}) {      // not UTF-8
        SCOPED_TRACE(c.utf8);
        if (c.ansi)
            EXPECT_EQ(vcl::Utf8ToAnsi(c.utf8), c.ansi);
        else
            EXPECT_THROW(vcl::Utf8ToAnsi(c.utf8), vcl::Exception);
    }
}

TEST(FormDescription, RefusesDeepNestingInsteadOfOverflowingTheStack) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "object A: TA\n";
    // The objects are never closed, so a read error is due in any case. What counts is that it
    // arrives as an exception while the stack still holds.
    EXPECT_THROW(vcl::ParseFormDescription(text), vcl::EReadError);
}
