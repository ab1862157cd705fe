// The texts the screens and the text modes give stored values that no name
// table indexes: the ace statuses, and the types and outcomes of the
// navigation entries. Each lookup takes any stored value; the ranges that
// carry a label are named here once.
#pragma once

#include <string>

// An ace status with a label (none in the Crusade campaign); the game
// writes both values of each pair.
struct AceLabel {
    int value;
    const char* text;  // 8 columns
};
// In the order of their values.
inline constexpr AceLabel kAceLabels[] = {
    {1, "Not Seen"},  {9, "Fled    "},  {10, "KIA     "},
    {32, "KIA     "}, {33, "Not Seen"}, {41, "Fled    "},
};

// Navigation entry types 0 to kLastLabelledNavType have a label; statuses 0
// to kLastLabelledNavStatus have an outcome label, whatever the type.
inline constexpr int kLastLabelledNavType = 4;
inline constexpr int kLastLabelledNavStatus = 7;

// The 8-column label of an ace status; nullptr in the Crusade campaign
// and for a value without one.
const char* aceStatusLabel(int campaign, int value);
// The 8-column text of an ace status: its label, else "Code" and the value.
std::string aceStatusText(int campaign, int value);

// The 19-column label that starts the row of a navigation entry of `type`;
// type 0 carries its running navigation number, a type without a label its
// own value.
std::string navTypeText(int type, int navNumber);
// The 11-column outcome label of `status` for an entry of `type`; nullptr
// for a status outside 0 to kLastLabelledNavStatus, which has none.
const char* navStatusText(int type, int status);
