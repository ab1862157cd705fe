/*
 * Sorts the words after a text mode's own into modifiers and file words, and refuses a bad word
 * with hints before the mode does any work. runTextMode checks that the mode's word comes first
 * and passes on what follows it; the mode hands that to modeWords with the modifiers it takes. The
 * result holds views of the caller's words, so those must outlive it. Nothing is kept between
 * calls.
 */
#include "driver/mode_words.h"

#include <ostream>
#include <utility>
#include <vector>

#include "driver/after_run.h"
#include "driver/word_match.h"
#include "platform/escape_text.h"
#include "textmodes/exit_status.h"

namespace {

// A refused word's lines: `what`, then what it may have meant among the
// mode's modifiers, then the pointer to --help.
void refuse(std::ostream& err, const std::string& what, const std::string& word,
            std::span<const std::string> names) {
    err << "quelm: " << what << "\n";
    std::vector<std::string> hints = refusedWordHints(word, names);
    for (const std::string& hint : hints) err << hint << "\n";
}

}  // namespace

int usage(std::ostream& err, const char* line) {
    err << "quelm: usage: " << line << "\n";
    return kTextModeTrouble;
}

std::optional<ModeWords> modeWords(const char* mode, std::initializer_list<Modifier> modifiers,
                                   std::span<const std::string> args, std::ostream& err) {
    std::vector<std::string> names;
    for (const Modifier& m : modifiers) names.emplace_back(m.name);
    // The modifier a word names, whole or by a prefix, and its value after
    // '=' when it has one.
    auto modifierOf = [&](const std::string& word, std::optional<std::string>* value,
                          std::vector<std::string>* candidates) -> const Modifier* {
        // Cutting at '=' lets the name match without its value: in "--output=a.wld" `equals` is 8
        // and "--output" is matched. Without '=' it is npos, and substr then takes the whole word.
        const std::size_t equals = word.find('=');
        const WordMatch match = matchWord(std::string_view(word).substr(0, equals), names);
        if (candidates != nullptr) *candidates = match.candidates;
        for (const Modifier& m : modifiers) {
            if (match.name != m.name) continue;
            if (equals != std::string::npos && value != nullptr) *value = word.substr(equals + 1);
            return &m;
        }
        return nullptr;
    };
    ModeWords words;
    std::size_t first = 0;
    for (; first < args.size() && args[first].starts_with("--") && args[first] != "--"; ++first) {
        const std::string& word = args[first];
        std::optional<std::string> value;
        std::vector<std::string> candidates;
        const Modifier* modifier = modifierOf(word, &value, &candidates);
        if (!candidates.empty()) {
            refuse(err, std::string(mode) + ": " + escapeText(word) + " is ambiguous", word, names);
            return std::nullopt;
        }
        // A word that is no modifier ends this loop without a message; the scan of the file words
        // below refuses it.
        if (modifier == nullptr) break;
        // A flag given as "--json=1" fails this test and reaches the next one, which refuses the
        // value.
        if (modifier->flag != nullptr && !value) {
            words.*(modifier->flag) = true;
            continue;
        }
        if (modifier->value == nullptr) {
            err << "quelm: " << mode << ": " << modifier->name << " takes no value\n";
            return std::nullopt;
        }
        if (!value) {
            if (first + 1 == args.size()) {
                err << "quelm: " << mode << ": " << modifier->name << " needs a file after it\n";
                return std::nullopt;
            }
            // Stepping `first` here keeps the value out of the file words: in "--output OUT JSON"
            // it goes from 0 to 1, the loop moves it to 2, and `rest` begins at JSON.
            value = args[++first];
        }
        words.*(modifier->value) = std::move(value);
    }
    const std::span<const std::string> rest = args.subspan(first);
    words.files = FileWords(rest);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        // Left out of the count and the indexes: for "A -- -b" skipAt(1) makes the size 2 and
        // index 1 gives "-b". Words after it are not scanned.
        if (word == "--") {
            words.files.skipAt(i);
            break;
        }
        if (word.size() < 2 || word[0] != '-') continue;
        if (const Modifier* modifier = modifierOf(word, nullptr, nullptr))
            err << "quelm: " << mode << ": " << modifier->name << " comes right after " << mode
                << ", before the files\n";
        else
            refuse(err,
                   std::string(mode) + " has no switch " + escapeText(word) +
                       " (-- before a file name that begins with '-')",
                   word, names);
        return std::nullopt;
    }
    return words;
}

void tookDefault(std::ostream& err, const char* mode, const std::string& file) {
    err << "quelm: " << mode << " named no file, so it took " << escapeText(file)
        << " as the save file\n";
}

int runTextMode(TextMode mode, const LongOptionCall& call) {
    const std::string& name = call.words[call.at];
    if (call.at != 1) {
        call.err << "quelm: " << name << " takes its files after it, not "
                 << escapeText(call.words[1]) << "\n";
        return kTextModeTrouble;
    }
    // Word 0 is the program and word 1 the mode, so at least two words are there and subspan(2) is
    // valid, empty when nothing follows.
    return mode(call.files, std::span(call.words).subspan(2),
                {call.out, call.err, call.charset, call.outIsTerminal});
}
