#include "console/console_io.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {
constexpr int kFormatBuffer = 200;

// One conversion of a format: %d of an int or %s of a string, with the
// flags '-' (to the left) and '0' (zeros, %d only), a width and, for %s, a
// precision: all the screens use.
struct Conversion {
    bool left = false, zeros = false;
    int width = 0, precision = -1;
    char type = 0;
};

// Reads the conversion after a '%' from `at`; false for any other.
bool readConversion(const char*& at, Conversion& conversion) {
    for (;; ++at) {
        if (*at == '-')
            conversion.left = true;
        else if (*at == '0')
            conversion.zeros = true;
        else
            break;
    }
    // More than three digits is wider than any buffer: such a width or
    // precision is left to vsnprintf, as "none" (-1) would misread it.
    constexpr int kTooLong = -2;
    auto number = [&at]() {
        int value = 0;
        for (int digits = 0; *at >= '0' && *at <= '9'; ++at)
            if (++digits > 3)
                return kTooLong;
            else
                value = value * 10 + (*at - '0');
        return value;
    };
    conversion.width = number();
    if (*at == '.') {
        ++at;
        conversion.precision = number();
    }
    conversion.type = *at;
    if (conversion.width == kTooLong || conversion.precision == kTooLong) return false;
    if (conversion.type == 'd') return conversion.precision < 0;
    return conversion.type == 's' && !conversion.zeros;
}

// The screens' formats, as vsnprintf formats them into `buffer` (cut at its
// size, the length it would have had returned), without vsnprintf: each of
// its calls costs some two thousand instructions, and every field of every
// screen is drawn through one. -1 for a format with any other conversion,
// which it stops at: `args` is then used up as far as that.
int formatPlain(char (&buffer)[kFormatBuffer], const char* format, va_list args) {
    std::size_t length = 0;
    auto put = [&buffer, &length](const char* text, std::size_t count) {
        if (length < sizeof buffer - 1)
            std::memcpy(buffer + length, text, std::min(count, sizeof buffer - 1 - length));
        length += count;
    };
    auto pad = [&put](char with, std::size_t count) {
        const char run[] = {with, with, with, with, with, with, with, with};
        for (; count > 0; count -= std::min(count, sizeof run))
            put(run, std::min(count, sizeof run));
    };
    for (const char* at = format; *at != '\0';) {
        const char* percent = std::strchr(at, '%');
        if (percent == nullptr) {
            put(at, std::strlen(at));
            break;
        }
        put(at, static_cast<std::size_t>(percent - at));
        at = percent + 1;
        if (*at == '%') {
            put(at++, 1);
            continue;
        }
        Conversion conversion;
        if (!readConversion(at, conversion)) return -1;
        ++at;
        char digits[16];
        const char* text = digits;
        std::size_t count = 0;
        std::size_t sign = 0;  // a minus sign that goes before the zeros
        if (conversion.type == 'd') {
            const int value = va_arg(args, int);
            count = static_cast<std::size_t>(
                std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
            sign = value < 0 ? 1 : 0;
        } else {
            text = va_arg(args, const char*);
            // As the C library shows a null string.
            if (text == nullptr)
                text = conversion.precision < 0 || conversion.precision >= 6 ? "(null)" : "";
            const std::size_t most = conversion.precision < 0
                                         ? std::string_view::npos
                                         : static_cast<std::size_t>(conversion.precision);
            count = std::string_view(text).substr(0, most).size();
        }
        const std::size_t width = static_cast<std::size_t>(conversion.width);
        const std::size_t fill = width > count ? width - count : 0;
        if (conversion.left) {
            put(text, count);
            pad(' ', fill);
        } else if (conversion.zeros) {
            put(text, sign);
            pad('0', fill);
            put(text + sign, count - sign);
        } else {
            pad(' ', fill);
            put(text, count);
        }
    }
    buffer[std::min(length, sizeof buffer - 1)] = '\0';
    return static_cast<int>(length);
}

}  // namespace

std::string fieldText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '\a' || c == '\b' || c == '\n' || c == '\r') c = ' ';
    return shown;
}

void conPuts(Console& con, const char* text) {
    char piece[kFormatBuffer];
    while (text != nullptr && *text != '\0') {
        const char* newline = std::strchr(text, '\n');
        if (newline == nullptr) {
            con.putString(text);
            return;
        }
        // Write the piece before the newline on its own, then the line break
        // as the console wants it; the caller's text is never changed.
        std::size_t length = static_cast<std::size_t>(newline - text);
        while (length > 0) {
            std::size_t chunk = length < sizeof piece - 1 ? length : sizeof piece - 1;
            std::memcpy(piece, text, chunk);
            piece[chunk] = '\0';
            con.putString(piece);
            text += chunk;
            length -= chunk;
        }
        con.putChar('\n');
        con.putChar('\r');
        text = newline + 1;
    }
}

int conVPrintf(Console& con, const char* format, va_list args) {
    char buffer[kFormatBuffer];
    va_list plain;
    va_copy(plain, args);
    int wanted = formatPlain(buffer, format, plain);
    va_end(plain);
    if (wanted < 0) wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (wanted < 0) return 0;
    conPuts(con, buffer);
    return wanted < kFormatBuffer ? wanted : kFormatBuffer - 1;
}

int conPrintf(Console& con, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = conVPrintf(con, format, args);
    va_end(args);
    return written;
}

int askYesNo(Console& con, const char* question) {
    conPrintf(con, "%s", question);
    int key = 0;
    do {
        key = conGetKey(con);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    } while (key != 'Y' && key != 'N');
    conPrintf(con, "\n");
    return key == 'Y' ? 1 : 0;
}

int probeVideoMode(Console& con) {
    con.setVideoMode(3);
    if (con.currentVideoMode() == 3) return 3;
    con.setVideoMode(7);
    if (con.currentVideoMode() == 7) return 7;
    return 0;
}

int conGetKey(Console& con) {
    int key = con.readKey();
    if (key == Console::kNoMoreKeys) fatalError(con, "Keyboard input ended");
    return key;
}

void fatalError(Console& con, const char* format, ...) {
    conPrintf(con, "FATAL ERROR:  ");
    va_list args;
    va_start(args, format);
    conVPrintf(con, format, args);
    va_end(args);
    conPrintf(con, "\n");
    throw FatalExit{1};
}
