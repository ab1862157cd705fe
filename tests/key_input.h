// Keys as the editor reads them, for tests, the fuzz seeds and the
// benchmarks: a character key as its byte, an extended key as 0 and then its
// scan code, the codes named in platform/key_codes.h.
#pragma once

#include <string>

#include "platform/key_codes.h"

namespace keys {

inline std::string extended(int scanCode) {
    return std::string(1, static_cast<char>(Key::kExtended)) + static_cast<char>(scanCode);
}

// `keys` typed `times` times over.
inline std::string repeat(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

}  // namespace keys

inline const std::string kEsc(1, static_cast<char>(Key::kEscape));
inline const std::string kEnter(1, static_cast<char>(Key::kEnter));
inline const std::string kUp = keys::extended(Key::kUp);
inline const std::string kDown = keys::extended(Key::kDown);
inline const std::string kLeft = keys::extended(Key::kLeft);
inline const std::string kRight = keys::extended(Key::kRight);
inline const std::string kPgUp = keys::extended(Key::kPageUp);
inline const std::string kPgDn = keys::extended(Key::kPageDown);
inline const std::string kF1 = keys::extended(Key::kF1);
inline const std::string kF2 = keys::extended(Key::kF2);
inline const std::string kF3 = keys::extended(Key::kF3);
inline const std::string kF6 = keys::extended(Key::kF6);
inline const std::string kF10 = keys::extended(Key::kF10);
