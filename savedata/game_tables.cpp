/*
 * Holds the campaign plans and guards each lookup into the name and plan tables. Plan counts and
 * ace names state their ranges as preconditions, while the name lookups accept any number and
 * return nullptr outside the table, which the label functions turn into placeholder text.
 */
#include "savedata/game_tables.h"

#include "platform/checked.h"

// clang-format off
const std::int8_t CampaignPlan[53] = {
    13, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4,
    8,  2, 2, 2, 3, 2, 3, 2, 2,
    9,  2, 2, 2, 2, 2, 2, 2, 2, 2,
    19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
};
// clang-format on

const std::int8_t* const kCampaignPlanStart[kCampaigns] = {CampaignPlan, CampaignPlan + 14,
                                                           CampaignPlan + 23, CampaignPlan + 33};

int seriesInCampaign(int campaign) {
    QUELM_EXPECTS(campaignInTable(campaign));
    return kCampaignPlanStart[campaign][0];
}

// Byte 0 holds the series count, so a series number from 1 indexes directly: campaign 1, series 4
// reads CampaignPlan[14 + 4], which is 3.
int missionsInSeries(int campaign, int series) {
    QUELM_EXPECTS(seriesInPlan(campaign, series));
    return kCampaignPlanStart[campaign][series];
}

bool campaignInTable(int campaign) {
    return campaign >= 0 && campaign < kCampaigns;
}

bool seriesInPlan(int campaign, int series) {
    // The campaign test must come first, since seriesInCampaign requires a campaign in the table.
    return campaignInTable(campaign) && series >= 1 && series <= seriesInCampaign(campaign);
}

const char* rankName(int rank) {
    return rank >= 0 && rank < kRanks ? RankNames[rank] : nullptr;
}

const char* campaignName(int campaign) {
    return campaignInTable(campaign) ? CampaignNames[campaign] : nullptr;
}

const char* shipName(int ship) {
    return ship >= 0 && ship < kShips ? ShipNames[ship] : nullptr;
}

const char* rankLabel(int rank) {
    const char* name = rankName(rank);
    return name != nullptr ? name : "????";
}

const char* campaignLabel(int campaign) {
    const char* name = campaignName(campaign);
    return name != nullptr ? name : "Unknown";
}

const char* shipLabel(int ship) {
    const char* name = shipName(ship);
    return name != nullptr ? name : "Unknown";
}

const char* aceName(int campaign, int ace) {
    QUELM_EXPECTS(ace >= 0 && ace < kAces);
    // Any campaign number but 2 picks set 0, even one outside the table, so only `ace` needs a
    // range.
    return AceNames[campaign == kCrusadeCampaign ? 1 : 0][ace];
}
