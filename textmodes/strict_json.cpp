#include "textmodes/strict_json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/escape_text.h"

namespace {

using Json = nlohmann::ordered_json;

// The parser reads through this iterator, which notes the last byte it
// handed out and whether the parser looked past the end: from these the
// handler knows where each token ends without a lexer of its own.
class TrackedIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator() = default;
    TrackedIterator(const char* at, const char** lastRead, bool* endSeen)
        : at_(at), lastRead_(lastRead), endSeen_(endSeen) {}
    reference operator*() const {
        *lastRead_ = at_;
        return *at_;
    }
    TrackedIterator& operator++() {
        ++at_;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const TrackedIterator& other) const {
        const bool same = at_ == other.at_;
        for (bool* seen : {endSeen_, other.endSeen_})
            if (same && seen != nullptr) *seen = true;
        return same;
    }

  private:
    const char* at_ = nullptr;
    const char** lastRead_ = nullptr;
    bool* endSeen_ = nullptr;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isWordByte(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The length of the UTF-8 sequence at `at`, or 0 where the bytes are not
// one (as the JSON reader judges a string's bytes).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() - at < length) return 0;
    // The second byte's range rules out overlong forms, surrogates and code
    // points past U+10FFFF.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

// The integer that the number `raw` (in JSON's grammar) denotes, read
// exactly from its digits: 30.0, 3e1 and 300e-1 are 30, -0.0 is 0, while
// 30.5 and 30.000000000000000001 are no integer (a double would round the
// latter to one). Nothing, too, for an integer beyond 64 bits.
std::optional<long long> exactInteger(std::string_view raw) {
    std::size_t at = 0;
    const bool negative = at < raw.size() && raw[at] == '-';
    if (negative) ++at;
    std::string digits;  // the significant digits, integer part and fraction
    long long exponent = 0;
    for (; at < raw.size() && isDigit(raw[at]); ++at) digits += raw[at];
    if (at < raw.size() && raw[at] == '.')
        for (++at; at < raw.size() && isDigit(raw[at]); ++at) {
            digits += raw[at];
            --exponent;
        }
    if (at < raw.size() && (raw[at] == 'e' || raw[at] == 'E')) {
        ++at;
        const bool down = at < raw.size() && raw[at] == '-';
        if (at < raw.size() && (raw[at] == '+' || raw[at] == '-')) ++at;
        long long written = 0;
        // Beyond this the number is far outside 64 bits, or far below 1.
        for (; at < raw.size() && isDigit(raw[at]); ++at)
            written = std::min<long long>(written * 10 + (raw[at] - '0'), 1'000'000);
        exponent += down ? -written : written;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) return 0;
    for (; exponent < 0 && digits.back() == '0'; ++exponent) digits.pop_back();
    if (exponent < 0) return std::nullopt;
    if (digits.size() + static_cast<std::size_t>(exponent) > 19) return std::nullopt;
    digits.append(static_cast<std::size_t>(exponent), '0');
    unsigned long long magnitude = 0;
    for (char c : digits) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    constexpr unsigned long long kMost = 9'223'372'036'854'775'807ULL;
    if (magnitude > kMost + (negative ? 1 : 0)) return std::nullopt;
    if (!negative) return static_cast<long long>(magnitude);
    return magnitude == kMost + 1 ? std::numeric_limits<long long>::min()
                                  : -static_cast<long long>(magnitude);
}

std::string placeText(JsonPlace place) {
    return std::to_string(place.line) + ":" + std::to_string(place.column);
}

// What the parser would have taken next, after the last token it accepted.
enum class Expect {
    Value,         // the document's value, or a member's value after ':'
    End,           // nothing more after the document's value
    KeyOrClose,    // just after '{'
    Key,           // after ',' in an object
    Colon,         // after a key
    CommaOrClose,  // after a member's value
    ValueOrClose,  // just after '['
    ArrayValue,    // after ',' in an array
    ArrayComma,    // after an element
};

// Builds the document from the parser's events and checks what the
// grammar leaves open: nesting, keys given twice. On a syntax error it
// looks at the bytes from the last accepted token on to say what was
// expected there.
class StrictHandler {
  public:
    StrictHandler(std::string_view text, int maxDepth, const char* const& lastRead,
                  const bool& endSeen)
        : text_(text), maxDepth_(maxDepth), lastRead_(lastRead), endSeen_(endSeen) {
        // The parser passes over a byte order mark at the start.
        if (text.starts_with("\xEF\xBB\xBF")) end_ = 3;
    }

    bool null() { return value(nullptr, false); }
    bool boolean(bool b) { return value(b, false); }
    bool number_integer(Json::number_integer_t n) { return value(n, true); }
    bool number_unsigned(Json::number_unsigned_t n) { return value(n, true); }
    // A number with a fraction or an exponent that denotes an integer is
    // that integer, as JSON's own data model has it.
    bool number_float(Json::number_float_t n, const std::string& raw) {
        if (std::optional<long long> whole = exactInteger(raw))
            return value(Json(static_cast<Json::number_integer_t>(*whole)), true);
        return value(n, true);
    }
    bool string(std::string& s) { return value(std::move(s), false); }
    bool binary(Json::binary_t&) { return false; }  // JSON text has none

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& key) {
        const std::size_t start = tokenStart();
        tokenEnded(false);
        Frame& frame = frames_.back();
        if (std::size_t first = frame.claim(key); first != Frame::kFresh) {
            fail(JsonFault::Duplicate, start,
                 escapeText(pointerTo() + pointerStep(key)) +
                     ": a key given twice in one object (the first at " +
                     placeText(placeOf(text_, frame.keyOffsets[first])) + ")");
            return false;
        }
        frame.members.emplace_back(key, nullptr);
        frame.keyOffsets.push_back(start);
        pending_ = &frame.members.back().second;
        expect_ = Expect::Colon;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        diagnose();
        return false;
    }

    StrictJson result() {
        StrictJson out;
        out.fault = fault_;
        out.place = place_;
        out.message = std::move(message_);
        if (fault_ == JsonFault::None) out.value = std::move(root_);
        return out;
    }

  private:
    // An open object or array. An object's members are gathered here and
    // moved into its node when it closes: the object keeps its keys const,
    // so growing it in place would copy every member, values and all, and
    // its own insert looks for the key from the first member on.
    struct Frame {
        static constexpr std::size_t kFresh = static_cast<std::size_t>(-1);

        Json* node;
        bool object;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<std::size_t> keyOffsets;  // where each member's key begins
        // The members' keys hashed, open addressing: 0 is a free slot,
        // otherwise the member's index + 1.
        std::vector<std::uint32_t> slots;

        // The index of the member that already has `key`, or kFresh after
        // taking a slot for it as the next member.
        std::size_t claim(const std::string& key) {
            if (slots.size() < 2 * (members.size() + 1)) grow();
            const std::size_t mask = slots.size() - 1;
            for (std::size_t at = std::hash<std::string>{}(key)&mask;; at = (at + 1) & mask) {
                if (slots[at] == 0) {
                    slots[at] = static_cast<std::uint32_t>(members.size() + 1);
                    return kFresh;
                }
                if (members[slots[at] - 1].first == key) return slots[at] - 1;
            }
        }

        void grow() {
            slots.assign(std::max<std::size_t>(16, slots.size() * 2), 0);
            const std::size_t mask = slots.size() - 1;
            for (std::size_t i = 0; i < members.size(); ++i) {
                std::size_t at = std::hash<std::string>{}(members[i].first) & mask;
                while (slots[at] != 0) at = (at + 1) & mask;
                slots[at] = static_cast<std::uint32_t>(i + 1);
            }
        }
    };

    // Where the token that was just read began: past the blanks and the
    // separators the parser accepted since the last one.
    std::size_t tokenStart() const {
        std::size_t at = end_;
        while (at < text_.size() && (isSpace(text_[at]) || text_[at] == ',' || text_[at] == ':'))
            ++at;
        return at;
    }

    // A number is known to end only by the byte after it, which the parser
    // reads and then keeps for the next token; any other token ends with
    // the last byte read.
    void tokenEnded(bool number) {
        const auto lastRead = static_cast<std::size_t>(lastRead_ - text_.data());
        end_ = !number ? lastRead + 1 : endSeen_ ? text_.size() : lastRead;
    }

    // The place for a value in the innermost container, or the root.
    Json* place(Json&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& frame = frames_.back();
        if (frame.object) {
            *pending_ = std::move(v);
            return pending_;
        }
        Json::array_t& elements = frame.node->get_ref<Json::array_t&>();
        elements.push_back(std::move(v));
        return &elements.back();
    }

    // What may follow a value just completed.
    void valueDone() {
        if (frames_.empty())
            expect_ = Expect::End;
        else
            expect_ = frames_.back().object ? Expect::CommaOrClose : Expect::ArrayComma;
    }

    bool value(Json&& v, bool number) {
        tokenEnded(number);
        place(std::move(v));
        valueDone();
        return true;
    }

    bool open(Json&& container) {
        const std::size_t start = tokenStart();
        tokenEnded(false);
        if (frames_.size() >= static_cast<std::size_t>(maxDepth_)) {
            fail(JsonFault::TooDeep, start,
                 "nests more than " + std::to_string(maxDepth_) + " levels deep");
            return false;
        }
        const bool object = container.is_object();
        frames_.push_back({place(std::move(container)), object, {}, {}, {}});
        expect_ = object ? Expect::KeyOrClose : Expect::ValueOrClose;
        return true;
    }

    bool close() {
        tokenEnded(false);
        Frame& frame = frames_.back();
        if (frame.object) {
            Json::object_t& object = frame.node->get_ref<Json::object_t&>();
            object.reserve(frame.members.size());
            // The vector's own append: the key set has ruled out a second
            // key of a name.
            for (auto& [key, value] : frame.members)
                object.emplace_back(std::move(key), std::move(value));
        }
        frames_.pop_back();
        valueDone();
        return true;
    }

    // The JSON Pointer of the innermost open container.
    std::string pointerTo() const {
        std::string pointer;
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
            const Frame& frame = frames_[i];
            if (frame.object)
                pointer += pointerStep(frame.members.back().first);
            else
                pointer += "/" + std::to_string(frame.node->size() - 1);
        }
        return pointer;
    }

    void fail(JsonFault fault, std::size_t offset, std::string message) {
        fault_ = fault;
        place_ = placeOf(text_, offset);
        message_ = std::move(message);
    }

    void syntax(std::size_t offset, const std::string& expected) {
        fail(JsonFault::Syntax, offset, "expected " + expected + ", found " + found(offset));
    }

    std::size_t skipSpace(std::size_t at) const {
        while (at < text_.size() && isSpace(text_[at])) ++at;
        return at;
    }

    // What stands at `at`, in a few words.
    std::string found(std::size_t at) const {
        if (at >= text_.size()) return "the end of the document";
        const char c = text_[at];
        if (c == '"') return "a string";
        if (c == '\'') return "\"'\"";
        if (c == '-' || isDigit(c)) return "a number";
        std::size_t length = 1;
        if (isWordByte(c)) {
            while (length < 20 && at + length < text_.size() && isWordByte(text_[at + length]))
                ++length;
        } else if (std::size_t sequence = utf8Length(text_, at); sequence > 1) {
            length = sequence;
        }
        return "'" + escapeText(text_.substr(at, length)) + "'";
    }

    // The parser stopped: find the first byte that breaks the grammar, from
    // the end of the last token it accepted.
    void diagnose() {
        std::size_t at = skipSpace(end_);
        auto after = [&](char separator, Expect next) {
            if (at < text_.size() && text_[at] == separator) {
                at = skipSpace(at + 1);
                expect_ = next;
                return true;
            }
            return false;
        };
        switch (expect_) {
            case Expect::End:
                return syntax(at, "the end of the document");
            case Expect::Colon:
                if (!after(':', Expect::Value)) return syntax(at, "':' after the key");
                break;
            case Expect::CommaOrClose:
                if (!after(',', Expect::Key)) return syntax(at, "',' or '}'");
                break;
            case Expect::ArrayComma:
                if (!after(',', Expect::ArrayValue)) return syntax(at, "',' or ']'");
                break;
            default:
                break;
        }
        const bool key = expect_ == Expect::Key || expect_ == Expect::KeyOrClose;
        const std::string what = expect_ == Expect::KeyOrClose     ? "a key in double quotes or '}'"
                                 : expect_ == Expect::Key          ? "a key in double quotes"
                                 : expect_ == Expect::ValueOrClose ? "a value or ']'"
                                                                   : "a value";
        if (at < text_.size()) {
            // A token of the right kind begins here, so the fault is inside it.
            const char c = text_[at];
            if (c == '"' && diagnoseString(at)) return;
            if (!key && (c == '-' || isDigit(c)) && diagnoseNumber(at)) return;
            if (!key && (c == 't' || c == 'f' || c == 'n'))
                return syntax(at, "true, false or null");
        }
        syntax(at, what);
    }

    // The first fault in the string that begins with the quote at `at`.
    bool diagnoseString(std::size_t at) {
        const std::size_t opening = at;
        for (std::size_t i = at + 1;;) {
            if (i >= text_.size()) {
                syntax(i, "'\"' to end the string begun at " + placeText(placeOf(text_, opening)));
                return true;
            }
            const auto byte = static_cast<unsigned char>(text_[i]);
            if (byte == '"') return false;
            if (byte < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", byte);
                fail(JsonFault::Syntax, i,
                     "expected a character of the string, found the control byte " +
                         escapeText(text_.substr(i, 1)) + ", which JSON writes as " + code);
                return true;
            }
            if (byte == '\\') {
                if (i + 1 >= text_.size() ||
                    std::string_view("\"\\/bfnrtu").find(text_[i + 1]) == std::string_view::npos) {
                    syntax(i + 1, "one of \" \\ / b f n r t u after a backslash");
                    return true;
                }
                if (text_[i + 1] != 'u') {
                    i += 2;
                    continue;
                }
                std::optional<unsigned> unit = hexUnit(i + 2);
                if (!unit) return true;
                // Checked to be hex digits: nothing in it to escape.
                const std::string escape(text_.substr(i, 6));
                if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                    fail(
                        JsonFault::Syntax, i,
                        "expected a high surrogate (\\ud800 to \\udbff) before the low surrogate " +
                            escape);
                    return true;
                }
                i += 6;
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    std::optional<unsigned> low;
                    const bool escaped =
                        i + 1 < text_.size() && text_[i] == '\\' && text_[i + 1] == 'u';
                    if (escaped) {
                        low = hexUnit(i + 2);
                        if (!low) return true;
                    }
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                        fail(JsonFault::Syntax, i,
                             "expected a low surrogate (\\udc00 to \\udfff) after the high "
                             "surrogate " +
                                 escape + ", found " +
                                 (escaped ? std::string(text_.substr(i, 6)) : found(i)));
                        return true;
                    }
                    i += 6;
                }
                continue;
            }
            const std::size_t length = utf8Length(text_, i);
            if (length == 0) {
                syntax(i, "UTF-8 text in the string");
                return true;
            }
            i += length;
        }
    }

    // The four hex digits of a \u escape at `at`, or nothing after naming
    // the first byte that is not one.
    std::optional<unsigned> hexUnit(std::size_t at) {
        unsigned unit = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            if (i >= text_.size() || !isHex(text_[i])) {
                syntax(i, "four hex digits after \\u");
                return std::nullopt;
            }
            const char c = text_[i];
            unit = unit * 16 + static_cast<unsigned>(isDigit(c) ? c - '0'
                                                     : c >= 'a' ? c - 'a' + 10
                                                                : c - 'A' + 10);
        }
        return unit;
    }

    // The first fault in the number that begins at `at`; a well-formed one
    // the parser refused is too large for a double.
    bool diagnoseNumber(std::size_t at) {
        std::size_t i = at;
        auto digits = [&] {
            if (i >= text_.size() || !isDigit(text_[i])) {
                syntax(i, "a digit");
                return false;
            }
            while (i < text_.size() && isDigit(text_[i])) ++i;
            return true;
        };
        if (text_[i] == '-') ++i;
        if (i < text_.size() && text_[i] == '0')
            ++i;
        else if (!digits())
            return true;
        if (i < text_.size() && text_[i] == '.' && (++i, !digits())) return true;
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            ++i;
            if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
            if (!digits()) return true;
        }
        fail(JsonFault::Syntax, at,
             "expected a number within the range of a double (up to about 1.8e308), found '" +
                 escapeText(text_.substr(at, std::min<std::size_t>(i - at, 40))) + "'");
        return true;
    }

    std::string_view text_;
    int maxDepth_;
    const char* const& lastRead_;
    const bool& endSeen_;
    Json root_;
    std::vector<Frame> frames_;
    Json* pending_ = nullptr;  // the member whose key was read last
    std::size_t end_ = 0;      // where the last accepted token ends
    Expect expect_ = Expect::Value;
    JsonFault fault_ = JsonFault::None;
    JsonPlace place_;
    std::string message_;
};

}  // namespace

std::string pointerStep(const std::string& key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

JsonPlace placeOf(std::string_view text, std::size_t offset) {
    JsonPlace place;
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
    }
    return place;
}

StrictJson readStrictJson(std::string_view text, int maxDepth) {
    // The reader stops at a NUL as at the end, so one is looked for first.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        StrictJson out;
        out.fault = JsonFault::Syntax;
        out.place = placeOf(text, nul);
        out.message = "expected JSON text, found a NUL byte";
        return out;
    }
    const char* lastRead = text.data();
    bool endSeen = false;
    StrictHandler handler(text, maxDepth, lastRead, endSeen);
    const char* begin = text.data();
    // Strict: anything after the document's value is an error.
    Json::sax_parse(TrackedIterator(begin, &lastRead, &endSeen),
                    TrackedIterator(begin + text.size(), nullptr, nullptr), &handler,
                    nlohmann::json::input_format_t::json, true);
    return handler.result();
}
