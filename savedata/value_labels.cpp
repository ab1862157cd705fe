#include "savedata/value_labels.h"

#include <cstdio>

#include "savedata/game_tables.h"

namespace {

// The 19-column labels of the entry types 1 to 4; type 0 carries its
// running navigation number and any other type its own value.
constexpr const char* NavTypeLabels[kLastLabelledNavType + 1] = {
    nullptr,
    "VIVOV'I ZIDA       ",
    "FRIENDLY           ",
    "SHIP NAV POINT     ",
    "ENEMY              ",
};

// The 11-column outcome labels of statuses 0 to 7, one table for types 1, 2
// and 4 each and one for every other type.
constexpr const char* NavStatusLabels[4][kLastLabelledNavStatus + 1] = {
    {"Ejected    ", "Code 1     ", "Landed     ", "Code 3     ", "Ejected    ", "Code 5     ",
     "Landed     ", "Code 7     "},
    {"Lost       ", "Lost       ", "Saved      ", "Saved      ", "Lost       ", "Lost       ",
     "Saved      ", "Saved      "},
    {"Not seen   ", "Fled       ", "Code 2     ", "KIA        ", "Activated  ", "Fled       ",
     "Code 6     ", "KIA        "},
    {"Missed     ", "Code 1     ", "Code 2     ", "Reached    ", "Activated  ", "Code 5     ",
     "Code 6     ", "Reached    "},
};

// Which status table each labelled type uses; every other type uses the last.
constexpr int kStatusTableOfType[kLastLabelledNavType + 1] = {3, 0, 1, 3, 2};

int statusTableOf(int type) {
    return type >= 0 && type <= kLastLabelledNavType ? kStatusTableOfType[type] : 3;
}

}  // namespace

const char* aceStatusLabel(int campaign, int value) {
    if (campaign != kCrusadeCampaign)
        for (const AceLabel& label : kAceLabels)
            if (label.value == value) return label.text;
    return nullptr;
}

std::string aceStatusText(int campaign, int value) {
    if (const char* label = aceStatusLabel(campaign, value)) return label;
    char text[16];
    std::snprintf(text, sizeof text, "Code %3d", value);
    return text;
}

std::string navTypeText(int type, int navNumber) {
    char text[32];
    if (type == 0)
        std::snprintf(text, sizeof text, "NAV      %5d     ", navNumber);
    else if (type >= 1 && type <= kLastLabelledNavType)
        return NavTypeLabels[type];
    else
        std::snprintf(text, sizeof text, "Code %2d            ", type);
    return text;
}

const char* navStatusText(int type, int status) {
    return status >= 0 && status <= kLastLabelledNavStatus
               ? NavStatusLabels[statusTableOf(type)][status]
               : nullptr;
}
