#pragma once

#include <array>
#include <string_view>

#include "state/EditorState.h"
#include "text/ByteString.h"

namespace tamberlyx {

// The attributes in file order; attribute i is shown as letter 'A' + i and
// stored at offset 31 + i of player.dat.
inline constexpr std::array<std::string_view, kAttributeCount> AttributeNameTable = {
    "Strength", "Dexterity", "Intelligence", "Attack",   "Defense", "Unarmed",  "Sword",    "Axe",
    "Mace",     "Missile",   "Mana",         "Lore",     "Casting", "Traps",    "Search",   "Tracking",
    "Sneak",    "Repair",    "Charm",        "Picklock", "Acrobat", "Appraise", "Swimming",
};

// The 23 values of a character, in file order.
using AttributeValueList = std::array<int, kAttributeCount>;

// The 23 values stored in `image` (at least 54 bytes) under the key byte `key`.
AttributeValueList DecodeValues(const ByteString& image, int key);

// `image` with `values` stored in its attribute block under the key byte
// `key`; every other byte and the length as they were.
ByteString EncodeValues(ByteString image, int key, const AttributeValueList& values);

// The key byte under which attribute `index` of `image` decodes as `known_value`.
int CalibratedKey(const ByteString& image, int index, int known_value);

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
