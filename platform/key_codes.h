// The codes of the DOS keyboard as Console::readKey delivers them: a
// character key as its character code, an extended key as 0 and then its
// scan code. The screens match a scan code like a character, as the DOS
// editor did, so Up (0x48) and a typed 'H' do the same.
#pragma once

namespace Key {

inline constexpr int kExtended = 0x00;  // leads an extended key's scan code
inline constexpr int kBackspace = 0x08;
inline constexpr int kEnter = 0x0D;
inline constexpr int kEscape = 0x1B;

// Scan codes of the extended keys.
inline constexpr int kAltEscape = 0x01;
inline constexpr int kShiftTab = 0x0F;
inline constexpr int kF1 = 0x3B;
inline constexpr int kF2 = 0x3C;
inline constexpr int kF3 = 0x3D;
inline constexpr int kF4 = 0x3E;
inline constexpr int kF5 = 0x3F;
inline constexpr int kF6 = 0x40;
inline constexpr int kF7 = 0x41;
inline constexpr int kF8 = 0x42;
inline constexpr int kF9 = 0x43;
inline constexpr int kF10 = 0x44;
inline constexpr int kHome = 0x47;
inline constexpr int kUp = 0x48;
inline constexpr int kPageUp = 0x49;
inline constexpr int kLeft = 0x4B;
inline constexpr int kKeypadCentre = 0x4C;
inline constexpr int kRight = 0x4D;
inline constexpr int kEnd = 0x4F;
inline constexpr int kDown = 0x50;
inline constexpr int kPageDown = 0x51;
inline constexpr int kInsert = 0x52;
inline constexpr int kDelete = 0x53;
inline constexpr int kShiftF1 = 0x54;  // Shift+F2 to Shift+F10 follow: 0x55 to 0x5D
inline constexpr int kCtrlF1 = 0x5E;   // Ctrl+F2 to Ctrl+F10 follow: 0x5F to 0x67
inline constexpr int kAltF1 = 0x68;    // Alt+F2 to Alt+F10 follow: 0x69 to 0x71
inline constexpr int kF11 = 0x85;
inline constexpr int kF12 = 0x86;
inline constexpr int kShiftF11 = 0x87;
inline constexpr int kShiftF12 = 0x88;
inline constexpr int kCtrlF11 = 0x89;
inline constexpr int kCtrlF12 = 0x8A;
inline constexpr int kAltF11 = 0x8B;
inline constexpr int kAltF12 = 0x8C;

}  // namespace Key
