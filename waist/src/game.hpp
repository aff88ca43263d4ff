// The C game codes and the core's GameType, both ways.
#pragma once

#include "kelbo/kelbo.hpp"
#include "kelbo/waist.h"

namespace kelbo::waist {

// KELBO_GAME_PLO is Plo; every other code is Hold'em (callers check codes first).
constexpr kelbo::GameType game_type(int game) noexcept {
  return game == KELBO_GAME_PLO ? kelbo::GameType::Plo : kelbo::GameType::Holdem;
}

constexpr int game_code(kelbo::GameType game) noexcept {
  return game == kelbo::GameType::Plo ? KELBO_GAME_PLO : KELBO_GAME_HOLDEM;
}

}  // namespace kelbo::waist
