#pragma once

#include <array>
#include <string_view>

#include "state/EditorState.h"

namespace tamberlyx {

// The attributes in file order; attribute i is shown as letter 'A' + i and
// stored at offset 31 + i of player.dat.
inline constexpr std::array<std::string_view, kAttributeCount> AttributeNameTable = {
    "Strength", "Dexterity", "Intelligence", "Attack",   "Defense", "Unarmed",  "Sword",    "Axe",
    "Mace",     "Missile",   "Mana",         "Lore",     "Casting", "Traps",    "Search",   "Tracking",
    "Sneak",    "Repair",    "Charm",        "Picklock", "Acrobat", "Appraise", "Swimming",
};

inline constexpr int kAttributeOffset = 31;

// The mask byte of file offset `offset` under state.KeySeed.
int MaskFor(const EditorState& state, int offset);

// Fills all 23 AttributeValues from the attribute block of FileImage.
void DecodeAttributes(EditorState& state);

// Writes the 23 AttributeValues into the attribute block of FileImage, in place.
void EncodeAttributes(EditorState& state);

// Sets KeySeed so that attribute `index` decodes as `known_value`; nothing
// else of `state` changes.
void CalibrateKeySeed(EditorState& state, int index, int known_value);

}  // namespace tamberlyx
