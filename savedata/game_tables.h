// The game's constant tables: the names that stored numbers stand for and
// the plan of each campaign. Each lookup that takes a stored value says what
// range it needs; the *Name helpers return nullptr outside it, so a damaged
// file can never make a lookup read past its table.
#pragma once

#include <cstdint>

#include "savedata/save_image.h"

inline constexpr int kRanks = 6;
inline constexpr int kShips = 11;
inline constexpr int kCampaigns = 4;
inline constexpr char RankNames[kRanks][5] = {"2 LT", "1 LT", "CAPT", "MAJ ", "LT C", "COL "};
inline constexpr char CampaignNames[kCampaigns][20] = {"Vega", "Secret Missions", "Crusade",
                                                       "Revenge"};
inline constexpr char ShipNames[kShips][15] = {"Hornet",       "Rapier",    "Scimitar", "Raptor",
                                               "Venture",      "Dilligent", "Drayman",  "Exeter",
                                               "Vivov'i Zida", "Salthi",    "Dralthi"};
inline constexpr char RibbonNames[kRibbons][5] = {"ACAD", "FLTS", "VEGA", "HORN", "RPIR", "SCIM",
                                                  "RAPT", "ACE ", "AOFA", "5 M ", "10 M", "15 M"};
// Campaign 2, Crusade, stands apart: its aces have names of their own, its
// ace statuses carry no labels, and the editor never switches a game of it
// to another campaign.
inline constexpr int kCrusadeCampaign = 2;

// Two sets of ace labels: [1] for the Crusade campaign, [0] for every other.
inline constexpr char AceNames[2][kAces][8] = {{"Bhurak", "Dakhath", "Khajja", "Baktosh"},
                                               {"Salthi", "Dralthi", "Krant", "Jalthi"}};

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

const char* rankName(int rank);          // nullptr outside 0 to kRanks - 1
const char* campaignName(int campaign);  // nullptr outside 0 to kCampaigns - 1
const char* shipName(int ship);          // nullptr outside 0 to kShips - 1
// The same names as a damaged file is shown: a value outside its table
// reads "Unknown" (campaign, ship) or "????" (rank).
const char* rankLabel(int rank);
const char* campaignLabel(int campaign);
const char* shipLabel(int ship);
const char* aceName(int campaign, int ace);
