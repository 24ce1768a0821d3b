/*
 * Turns the text form of a form description into a tree of ObjectDescription, and in design builds
 * writes such a tree back as text. The parser is a recursive descent over one string view: its
 * methods share the position pos_, look ahead by a character or a word without moving it, and
 * advance it once they know what they read. Any mismatch ends in Fail, which throws, so no partial
 * tree reaches the caller. The writer quotes strings and separates names in the way the parser
 * reads them.
 */
#include "FormDescription.h"
#include "vcl/platform/SysUtils.h"

#include <cctype>

namespace vcl {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Only blanks and comments may follow the root's "end"; a second root object is an error.
    ObjectDescription ParseRoot() {
        ObjectDescription root = ParseObject();
        SkipBlanks();
        if (pos_ < text_.size()) Fail("Ende der Beschreibung erwartet");
        return root;
    }

private:
    // Properties and nested objects may be mixed in the text, but land in two separate lists, each
    // in its own order. The words "end" and "object" are tested first, so neither can begin a
    // property's name.
    ObjectDescription ParseObject() {
        ExpectWord("object");
        // 32 levels pass, the 33rd fails. The count goes down again at each "end", so siblings do
        // not add up.
        if (++depth_ > kMaxDepth) Fail("zu tief verschachtelt");
        ObjectDescription object;
        object.name = ParseName();
        Expect(':');
        object.className = ParseName();
        for (;;) {
            SkipBlanks();
            if (pos_ >= text_.size()) Fail("'end' erwartet");
            std::string word = PeekWord();
            if (word == "end") {
                pos_ += 3;
                --depth_;
                return object;
            }
            if (word == "object") {
                object.children.push_back(ParseObject());
                continue;
            }
            std::string property = ParseQualifiedName();
            Expect('=');
            object.properties.emplace_back(property, ParseValue());
        }
    }

    PropertyValue ParseValue() {
        SkipBlanks();
        char c = Peek();
        if (c == '\'') return ParseString();
        if (c == '[') return ParseSet();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return ParseInteger();
        // "end" is no value: after "Left =" with nothing behind it, the error is the missing value
        // here rather than a missing "end" further down.
        if (IsNameStart(c) && PeekWord() != "end") return Ident{ParseName()};
        Fail("Wert erwartet");
    }

    // The caller has seen the opening quote. A quote followed by another stands for one quote, so
    // 'It''s' gives It's; a quote followed by anything else ends the string. A string cannot run
    // over a line end.
    std::string ParseString() {
        std::string value;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("Zeichenkette nicht beendet");
            char c = text_[pos_++];
            if (c != '\'') {
                value += c;
            } else if (Peek() == '\'') {
                value += '\'';
                ++pos_;
            } else {
                return value;
            }
        }
    }

    IdentSet ParseSet() {
        IdentSet set;
        Expect('[');
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return set;
        }
        // After a comma a name must follow, so "[a, ]" fails while "[]" is accepted above.
        for (;;) {
            set.push_back(ParseName());
            SkipBlanks();
            if (Peek() == ']') {
                ++pos_;
                return set;
            }
            Expect(',');
        }
    }

    // For "-15", start is at the sign and digits just behind it; 15 is gathered and negated at the
    // end. A lone "-" has no digits and fails.
    long long ParseInteger() {
        size_t start = pos_;
        if (Peek() == '-') ++pos_;
        size_t digits = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        // At most 18 digits: the value cannot overflow.
        if (pos_ == digits || pos_ - digits > 18) Fail("Zahl erwartet");
        long long value = 0;
        for (char digit : text_.substr(digits, pos_ - digits))
            value = value * 10 + (digit - '0');
        return text_[start] == '-' ? -value : value;
    }

    // Reads names like Font.Height. The dot must follow the name directly, as no blanks are
    // skipped before it.
    std::string ParseQualifiedName() {
        std::string name = ParseName();
        while (Peek() == '.') {
            ++pos_;
            name += '.' + ParseName();
        }
        return name;
    }

    std::string ParseName() {
        SkipBlanks();
        if (!IsNameStart(Peek())) Fail("Bezeichner erwartet");
        size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Empty when pos_ is not at a name character. It skips no blanks, so callers do that first.
    std::string PeekWord() {
        size_t end = pos_;
        while (end < text_.size() && IsNameChar(text_[end]))
            ++end;
        return std::string(text_.substr(pos_, end - pos_));
    }

    void ExpectWord(const char* word) {
        SkipBlanks();
        if (PeekWord() != word) Fail(Format("'%s' erwartet", word));
        pos_ += std::string_view(word).size();
    }

    void Expect(char c) {
        SkipBlanks();
        if (Peek() != c) Fail(Format("'%c' erwartet", c));
        ++pos_;
    }

    // Leaves a comment's line end for the next round, which skips it as a blank. A "//" inside a
    // string is not affected, since ParseString reads its characters itself.
    void SkipBlanks() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else {
                return;
            }
        }
    }

    // The end of the text reads as '\0', which matches none of the expected characters, so callers
    // need no bounds check of their own.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    static bool IsNameStart(char c) {
        // The cast is needed because the ctype functions are undefined for negative values, which
        // letters beyond ASCII have where char is signed.
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
    }
    static bool IsNameChar(char c) {
        return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c));
    }

    // Counted from the start only when an error is reported, which saves keeping a line number
    // during parsing.
    int Line() const {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        return line;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError(
            Format("Fehler in der Formularbeschreibung, Zeile %d: %s", Line(), what.c_str()));
    }

    // Bounds the recursion, so a hostile description cannot exhaust the stack.
    static constexpr int kMaxDepth = 32;
    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;
};

#ifdef VCL_DESIGN_INFO
std::string QuoteString(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string ValueText(const PropertyValue& value) {
    if (auto i = std::get_if<long long>(&value)) return std::to_string(*i);
    if (auto s = std::get_if<std::string>(&value)) return QuoteString(*s);
    if (auto id = std::get_if<Ident>(&value)) return id->name;
    std::string out = "[";
    // The length tells whether a name has been written yet: out is just "[" before the first one.
    for (const auto& name : std::get<IdentSet>(value))
        out += (out.size() > 1 ? ", " : "") + name;
    return out + "]";
}

// Writes all properties before the children, two blanks deeper per level.
void WriteObject(const ObjectDescription& object, int depth, std::string& out) {
    std::string indent(depth * 2, ' ');
    out += indent + "object " + object.name + ": " + object.className + "\n";
    for (const auto& [name, value] : object.properties)
        out += indent + "  " + name + " = " + ValueText(value) + "\n";
    for (const auto& child : object.children)
        WriteObject(child, depth + 1, out);
    out += indent + "end\n";
}
#endif

} // namespace

ObjectDescription ParseFormDescription(std::string_view text) {
    // The parser only views text, but the tree it returns holds strings of its own, so text need
    // not outlive the call.
    return Parser(text).ParseRoot();
}

#ifdef VCL_DESIGN_INFO
std::string WriteFormDescription(const ObjectDescription& object) {
    std::string out;
    WriteObject(object, 0, out);
    return out;
}
#endif

} // namespace vcl
