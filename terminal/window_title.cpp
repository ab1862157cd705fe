#include "terminal/window_title.h"

#include "platform/escape_text.h"

namespace {

// What xterm's XT capability stands for, which terminfo names by that flag
// alone: the title set by OSC 2 and ended by BEL, and the window's title
// pushed on its stack and popped again (CSI 22;0t and CSI 23;0t).
constexpr std::string_view kXtermTitleStart = "\x1b]2;";
constexpr std::string_view kXtermTitleEnd = "\x07";
constexpr std::string_view kXtermPushTitle = "\x1b[22;0t";
constexpr std::string_view kXtermPopTitle = "\x1b[23;0t";

// The mark after the name while there are unsaved edits.
constexpr std::string_view kUnsavedMark = " *";

// The name with every byte a terminal could act on escaped, as standard
// error shows names; its backslashes (a DOS path's) stay single, as the
// frame shows them.
std::string shownName(std::string_view name) {
    const std::string escaped = escapeText(name);
    std::string shown;
    shown.reserve(escaped.size());
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        shown += escaped[at];
        if (escaped[at] == '\\' && at + 1 < escaped.size() && escaped[at + 1] == '\\') ++at;
    }
    return shown;
}

}  // namespace

WindowTitle::WindowTitle(const Capabilities& entry, std::string_view term, bool utf8)
    : utf8_(utf8) {
    // The console of the Linux kernel has no window; an entry of its own
    // that claims a title is not believed.
    if (term.substr(0, 5) == "linux") return;
    if (entry.flag(Capability::XT)) {
        way_ = Way::xterm;
        // Made and moved in: g++ 12 at -O3 warns falsely (-Wrestrict) on
        // assigning a view.
        start_ = std::string(kXtermTitleStart);
        end_ = std::string(kXtermTitleEnd);
        return;
    }
    if (entry.flag(Capability::hs) && entry.string(Capability::tsl) != nullptr &&
        entry.string(Capability::fsl) != nullptr) {
        way_ = Way::statusLine;
        entry.append(start_, Capability::tsl);
        entry.append(end_, Capability::fsl);
        entry.append(empty_, Capability::dsl);
    }
}

std::string WindowTitle::set(const TitleText& text) const {
    if (way_ == Way::none) return {};
    std::string title = "quelm";
    if (!text.name.empty()) title += ": " + shownName(text.name);
    if (text.unsaved) title += kUnsavedMark;
    return start_ + inCharset(title, utf8_ ? Charset::Utf8 : Charset::Other) + end_;
}

std::string WindowTitle::keep() const {
    return way_ == Way::xterm ? std::string(kXtermPushTitle) : std::string();
}

std::string WindowTitle::restore() const {
    return way_ == Way::xterm ? std::string(kXtermPopTitle) : empty_;
}
