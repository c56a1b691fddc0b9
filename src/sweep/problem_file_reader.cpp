// Reads a problem file (the factors' names and bounds) in the text form or the object form that
// the SALib library reads and writes.
#include <cctype>
#include <cmath>

#include "driver/token_reader.h"
#include "state/input_error.h"
#include "sweep/design.h"

namespace {

// A value of the object form: a JSON value, or a Python literal of the same shapes.
struct Value {
    // The kind tells which of the fields below hold something. A bare token that is no number,
    // such as None or true, stays a word.
    enum Kind { number, text, list, object, word } kind = word;
    double n = 0;
    std::string s;                                   ///< text, word, or the number's token
    std::vector<Value> items;                        ///< list items
    std::vector<std::string> keys;                   ///< object members: their keys ...
    std::vector<Value> members;                      ///< ... and values
    int line = 0;
};

// A recursive descent parser that goes through the text once. ParseValue calls itself for keys,
// members and items, and all calls share the position i_ and the line, which only move forward.
// After a failure, line is where the parser stopped, so the caller can report it with the problem.
// Since neither is reset, an object serves for one Parse.
class ObjectParser {
public:
    explicit ObjectParser(const std::string& text) : t_(text) {}

    // The value at the start of the text; false with `problem` set when it is malformed.
    bool Parse(Value& v)
    {
        if (!ParseValue(v, 0)) return false;
        Blanks();
        if (i_ < t_.size()) return Fail("the object must end the file, found more after it");
        return true;
    }

    std::string problem;
    int line = 1;

private:
    // Always returns false, so that a caller can record the reason and give up in one statement.
    bool Fail(const std::string& why)
    {
        problem = why;
        return false;
    }

    void Blanks()
    {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '\n') ++line;
            if (c == '#') {  // a Python comment
                while (i_ < t_.size() && t_[i_] != '\n') ++i_;
                // The line end itself is left for the next turn of the loop, which counts it.
                continue;
            }
            if (!std::isspace(static_cast<unsigned char>(c))) break;
            ++i_;
        }
    }

    // Expects a fresh Value. On success i_ stands just behind the value; blanks after it are left
    // to the caller.
    bool ParseValue(Value& v, int depth)
    {
        // The limit keeps deeply nested input from using up the stack. The root has depth 0, and
        // an ordinary problem needs little: the bounds list is at 1, a pair at 2, its numbers at
        // 3.
        if (depth > 32) return Fail("the object is nested too deeply");
        Blanks();
        if (i_ == t_.size()) return Fail("the file ends inside the object");
        // Taken after the blanks, so that it is the line where the value itself begins.
        v.line = line;
        const char c = t_[i_];
        // A Python tuple in round brackets is read as a list, so (0, 1) serves as a pair of bounds
        // just as [0, 1] does.
        if (c == '{' || c == '[' || c == '(') {
            const bool isObject = c == '{';
            const char close = c == '{' ? '}' : c == '[' ? ']' : ')';
            v.kind = isObject ? Value::object : Value::list;
            ++i_;
            while (true) {
                Blanks();
                // Testing for the closing bracket at the top of each turn accepts an empty list
                // and a comma after the last item: in [1, 2,] the turn after the second comma
                // finds the bracket and ends.
                if (i_ < t_.size() && t_[i_] == close) {
                    ++i_;
                    return true;
                }
                if (isObject) {
                    Value key;
                    // A key is read like any value and judged afterwards, so {1: 2} fails for its
                    // key and not for its syntax.
                    if (!ParseValue(key, depth + 1)) return false;
                    if (key.kind != Value::text) return Fail("a key of the object must be a quoted name");
                    Blanks();
                    if (i_ == t_.size() || t_[i_] != ':') return Fail("a key of the object must be followed by ':'");
                    ++i_;
                    Value member;
                    if (!ParseValue(member, depth + 1)) return false;
                    // Key and member are added together, once both are read, so that the two
                    // vectors stay equally long, as Member needs.
                    v.keys.push_back(key.s);
                    v.members.push_back(std::move(member));
                } else {
                    Value item;
                    if (!ParseValue(item, depth + 1)) return false;
                    v.items.push_back(std::move(item));
                }
                Blanks();
                if (i_ == t_.size()) return Fail("the file ends inside the object");
                if (t_[i_] == ',') {
                    ++i_;
                    continue;
                }
                // Back to the top of the loop, the one place where the closing bracket is
                // consumed.
                if (t_[i_] == close) continue;
                return Fail(std::string("expected ',' or '") + close + "' in the object");
            }
        }
        if (c == '"' || c == '\'') {
            v.kind = Value::text;
            ++i_;
            // Only the kind of quote that opened the name closes it, so the other kind may stand
            // inside.
            while (i_ < t_.size() && t_[i_] != c && t_[i_] != '\n') {
                if (t_[i_] == '\\' && i_ + 1 < t_.size()) ++i_;
                v.s.push_back(t_[i_++]);
            }
            if (i_ == t_.size() || t_[i_] != c) return Fail("a quoted name must be closed on its line");
            ++i_;
            return true;
        }
        std::string word;
        while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '.' || t_[i_] == '-' ||
                                  t_[i_] == '+' || t_[i_] == '_')) {
            word.push_back(t_[i_++]);
        }
        // Nothing was gathered, so a character stands here that cannot begin a value, such as the
        // comma in [,1].
        if (word.empty()) return Fail("unexpected character '" + ShownToken(std::string(1, c)) + "' in the object");
        v.s = word;
        // The token stays in s for a number too, so that a message can show it as written. A token
        // that does not parse is no error here; ReadObjectForm judges just the members it uses.
        if (const auto x = ParseReal(word)) {
            v.kind = Value::number;
            v.n = *x;
        }
        return true;
    }

    // Only a reference: the text must outlive the parser.
    const std::string& t_;
    size_t i_ = 0;
};

// The first member with the key, or null when there is none. The pointer leads into v and holds
// only as long as v is left unchanged.
const Value* Member(const Value& v, const std::string& key)
{
    for (size_t k = 0; k < v.keys.size(); ++k) {
        if (v.keys[k] == key) return &v.members[k];
    }
    return nullptr;
}

// Stops at the first fault with a single message, whereas ReadTextForm goes on to the next line.
// Members other than names, bounds and num_vars are ignored.
void ReadObjectForm(const std::string& text, DesignBounds& b)
{
    ObjectParser parser(text);
    Value root;
    if (!parser.Parse(root)) {
        b.messages.push_back({true, parser.line, "", parser.problem});
        return;
    }
    if (root.kind != Value::object) {
        b.messages.push_back({true, root.line, "", "the problem must be an object with names and bounds"});
        return;
    }
    const Value* names = Member(root, "names");
    const Value* bounds = Member(root, "bounds");
    const Value* count = Member(root, "num_vars");
    if (names == nullptr || names->kind != Value::list) {
        b.messages.push_back({true, root.line, "names", "the problem must hold 'names', a list of the factors' names"});
        return;
    }
    if (bounds == nullptr || bounds->kind != Value::list) {
        b.messages.push_back({true, root.line, "bounds", "the problem must hold 'bounds', a list of [lower, upper]"});
        return;
    }
    // The loop below takes names and bounds by the same index, so their lengths must agree first.
    if (bounds->items.size() != names->items.size()) {
        b.messages.push_back({true, bounds->line, "bounds",
                              FormatText("the problem gives %zu names but %zu bounds", names->items.size(),
                                         bounds->items.size())});
        return;
    }
    // num_vars may be missing. It is compared as a real number, so for three names both 3 and 3.0
    // pass and 3.5 does not.
    if (count != nullptr && (count->kind != Value::number || count->n != static_cast<double>(names->items.size()))) {
        b.messages.push_back({true, count->line, "num_vars",
                              "num_vars must be the number of names, " + std::to_string(names->items.size()) +
                                  ", found '" + ShownToken(count->s) + "'"});
        return;
    }
    for (size_t k = 0; k < names->items.size(); ++k) {
        const Value& name = names->items[k];
        const Value& pair = bounds->items[k];
        if (name.kind != Value::text) {
            b.messages.push_back({true, name.line, "names", "each name must be a quoted name"});
            return;
        }
        if (pair.kind != Value::list || pair.items.size() != 2 || pair.items[0].kind != Value::number ||
            pair.items[1].kind != Value::number) {
            b.messages.push_back({true, pair.line, name.s, "the bounds of " + ShownToken(name.s) +
                                                               " must be a list of two numbers [lower, upper]"});
            return;
        }
        // The four vectors grow together, one entry per factor. Factors read before a faulty one
        // stay in b, so the caller must look at the messages before using them.
        b.names.push_back(name.s);
        b.lower.push_back(pair.items[0].n);
        b.upper.push_back(pair.items[1].n);
        b.lines.push_back(pair.line);
    }
}

// One factor per line: name, lower bound, upper bound; further fields are ignored. Blanks, commas
// and semicolons all separate, and a run of them counts as one, so "x, 0; 1" gives three fields
// but "x,,1" only two.
void ReadTextForm(const std::string& text, DesignBounds& b)
{
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string whole = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        std::string field;
        for (const char c : whole + " ") {
            if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ';') {
                if (!field.empty()) fields.push_back(field);
                field.clear();
            } else {
                field.push_back(c);
            }
        }
        // Fields are never empty strings, so the first character can be read without a check. Only
        // a # that begins the line's first field makes a comment.
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields.size() < 3) {
            b.messages.push_back({true, line, "", "a factor's line must give its name, lower and upper bound, found " +
                                                      std::to_string(fields.size()) + " field(s)"});
            continue;
        }
        const auto lower = ParseReal(fields[1]);
        const auto upper = ParseReal(fields[2]);
        if (!lower || !upper) {
            // If the lower bound parsed, the upper one must be at fault, so that is the one shown;
            // when both are bad, the lower is shown.
            b.messages.push_back({true, line, fields[0],
                                  FieldSentence("the bound of " + fields[0], "a decimal number", lower ? fields[2] : fields[1])});
            continue;
        }
        b.names.push_back(fields[0]);
        b.lower.push_back(*lower);
        b.upper.push_back(*upper);
        b.lines.push_back(line);
    }
}

}  // namespace

// Chooses the form by the first character that is not blank, an opening brace meaning the object
// form, and then makes the checks common to both.
DesignBounds ReadProblemFile(const std::string& file, const std::string& text)
{
    DesignBounds b;
    b.file = file;
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The copy lives until the function ends, as the parser in ReadObjectForm refers to it. No
    // line end is cut off, so line numbers still hold.
    const std::string body = text.substr(bom);
    const size_t first = body.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && body[first] == '{') {
        ReadObjectForm(body, b);
    } else {
        ReadTextForm(body, b);
    }
    // Said only when nothing else was reported, since an earlier fault already explains why there
    // are no names.
    if (b.messages.empty() && b.names.empty()) b.messages.push_back({true, 0, "", "the problem names no factor"});
    for (size_t k = 0; k < b.names.size(); ++k) {
        // Written as a negation so that a bound that is not a number would fail too, as every
        // comparison with it is false. Equal bounds, such as 5 and 5, are refused as well. Factors
        // that were read are checked even when other lines had faults.
        if (!(b.lower[k] < b.upper[k])) {
            b.messages.push_back({true, b.lines[k], b.names[k],
                                  "the lower bound of " + ShownToken(b.names[k]) + " must be below its upper bound, found " +
                                      ShortestDecimal(b.lower[k]) + " and " + ShortestDecimal(b.upper[k])});
        }
    }
    return b;
}
