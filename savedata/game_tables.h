// The game's constant tables: the names that stored numbers stand for and
// the plan of each campaign. Each lookup that takes a stored value says what
// range it needs; the *Name helpers return nullptr outside it, so a damaged
// file can never make a lookup read past its table.
#pragma once

#include <cstdint>

inline constexpr char RankNames[6][5] = {"2 LT", "1 LT", "CAPT", "MAJ ", "LT C", "COL "};
inline constexpr char CampaignNames[4][20] = {"Vega", "Secret Missions", "Crusade", "Revenge"};
inline constexpr char ShipNames[11][15] = {"Hornet",       "Rapier",    "Scimitar", "Raptor",
                                           "Venture",      "Dilligent", "Drayman",  "Exeter",
                                           "Vivov'i Zida", "Salthi",    "Dralthi"};
inline constexpr char RibbonNames[12][5] = {"ACAD", "FLTS", "VEGA", "HORN", "RPIR", "SCIM",
                                            "RAPT", "ACE ", "AOFA", "5 M ", "10 M", "15 M"};
// Two sets of ace labels: [1] for campaign 2, [0] for every other campaign.
inline constexpr char AceNames[2][4][8] = {{"Bhurak", "Dakhath", "Khajja", "Baktosh"},
                                           {"Salthi", "Dralthi", "Krant", "Jalthi"}};

inline constexpr int kCampaigns = 4;

// Byte 0 of each plan is the campaign's number of series N, bytes 1 to N the
// missions in each series; the four plans stand back to back in 53 bytes.
extern const std::int8_t CampaignPlan[53];
extern const std::int8_t* const kCampaignPlanStart[kCampaigns];

// Number of series of a campaign. Requires campaign 0-3.
int seriesInCampaign(int campaign);
// Missions in a series. Requires campaign 0-3 and series 1 to seriesInCampaign.
int missionsInSeries(int campaign, int series);

bool campaignInTable(int campaign);
// Whether `series` is a series of `campaign` (which must then be in the table too).
bool seriesInPlan(int campaign, int series);

const char* rankName(int rank);          // nullptr outside 0-5
const char* campaignName(int campaign);  // nullptr outside 0-3
const char* shipName(int ship);          // nullptr outside 0-10
// The same names as a damaged file is shown: a value outside its table
// reads "Unknown" (campaign, ship) or "????" (rank).
const char* rankLabel(int rank);
const char* campaignLabel(int campaign);
const char* shipLabel(int ship);
const char* aceName(int campaign, int ace);
