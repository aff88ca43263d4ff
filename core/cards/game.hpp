// What the core says about a game: its name in messages and its hole-card count.
#pragma once

#include "kelbo/kelbo.hpp"

namespace kelbo::internal {

// "PLO" for Plo, "Hold'em" for every other value.
constexpr const char* game_name(GameType game) noexcept { return game == GameType::Plo ? "PLO" : "Hold'em"; }

// Cards of one starting hand: 4 for Plo, 2 for every other value.
constexpr int hole_card_count(GameType game) noexcept { return game == GameType::Plo ? 4 : 2; }

}  // namespace kelbo::internal
