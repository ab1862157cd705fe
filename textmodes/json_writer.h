// JSON text written straight into a string, for the export: a save file's
// document has some two thousand values, and building a tree of nodes for
// them cost many times more than writing them. The text is the one a tree's
// dump gives (compact, or two blanks per level with ": " after a key), its
// strings escaped as jsonText escapes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// `count` bytes as lower-case hex digits, two per byte, written at `to`;
// returns the end of the digits.
char* hexDigits(char* to, const std::uint8_t* bytes, std::size_t count);

class JsonWriter {
  public:
    // Writes onto the end of `out`; `pretty`: two blanks per level.
    JsonWriter(std::string& out, bool pretty) : out_(out), at_(out.size()), pretty_(pretty) {}
    // `out` ends with the text written, nothing more.
    ~JsonWriter() { out_.resize(at_); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The key of the next value of an object: one of the program's own
    // names, which need no escaping.
    void key(std::string_view name) {
        beforeValue();
        char* to = room(name.size() + 4);
        *to++ = '"';
        std::memcpy(to, name.data(), name.size());
        std::memcpy(to + name.size(), "\": ", 3);
        at_ += name.size() + (pretty_ ? 4 : 3);
        afterKey_ = true;
    }
    void number(long long value);
    void text(std::string_view utf8) {
        beforeValue();
        quoted(utf8);
    }
    // `count` bytes as a text of lower-case hex digits, two per byte.
    void hexText(const std::uint8_t* bytes, std::size_t count);
    void boolean(bool value) { raw(value ? "true" : "false"); }
    void null() { raw("null"); }
    // The place of a value that the caller writes itself, later: what comes
    // before it (comma, line break, indentation), and the container counts
    // as holding it. A plan of a document is made of these places and the
    // text between them.
    void valuePlace() { beforeValue(); }
    // The length of the text written so far, at the end of `out`.
    std::size_t size() const { return at_; }

  private:
    void open(char bracket);
    void close(char bracket);
    // The comma, line break and indentation before a value; inline, as it
    // comes before each of the document's values.
    void beforeValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (empty_.empty()) return;
        if (empty_.back() == 0) *room(1) = ',', ++at_;
        empty_.back() = 0;
        if (pretty_) newLine(empty_.size());
    }
    void newLine(std::size_t depth);
    // A string in quotes, escaped.
    void quoted(std::string_view utf8);
    void raw(std::string_view word) {
        beforeValue();
        std::memcpy(room(word.size()), word.data(), word.size());
        at_ += word.size();
    }
    // Where the next `count` bytes go: the text is written through a cursor
    // into room made ahead, in large steps, not grown byte by byte.
    char* room(std::size_t count) {
        if (out_.size() - at_ < count) out_.resize(at_ + count + (out_.size() >> 1) + 4096);
        return out_.data() + at_;
    }

    std::string& out_;
    std::size_t at_;  // the end of the text written
    bool pretty_;
    std::vector<char> empty_;  // per open container: nothing in it yet
    bool afterKey_ = false;
};
