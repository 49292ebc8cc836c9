#pragma once

#include <cstddef>

namespace tamberlyx {

// Facts of the game's save files, the same for every position.

inline constexpr int kAttributeCount = 23;
inline constexpr int kPositionCount = 4;

// Where player.dat keeps the attributes: one byte each from this offset on.
inline constexpr int kAttributeOffset = 31;

// The shortest player.dat that holds the whole attribute block.
inline constexpr std::size_t kMinimumImageSize = kAttributeOffset + kAttributeCount;

}  // namespace tamberlyx
