// Writes a sample game folder: four save positions in the game's upper-case
// names, with made-up characters. Usage: make_sample_game FOLDER
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "attributes/AttributeCodec.h"
#include "state/EditorState.h"

namespace {

using tamberlyx::ByteString;
using Values = std::array<std::int16_t, tamberlyx::kAttributeCount>;

constexpr Values kWarrior = {22, 18, 14, 12, 9, 6, 15, 3, 4, 2, 20, 7, 11, 0, 5, 1, 8, 2, 3, 10, 4, 6, 12};
constexpr Values kMage = {24, 12, 29, 8, 7, 3, 4, 1, 2, 5, 30, 18, 27, 6, 9, 2, 11, 1, 14, 3, 5, 10, 7};

// A player.dat of `size` bytes: key byte, then filler that holds the bytes a
// careless reader would trip over (NUL, Ctrl-Z, CR LF), then the attributes.
ByteString PlayerFile(std::size_t size, int key_byte, int encoding_key, const Values& values) {
  tamberlyx::EditorState state;
  state.FileImage.resize(size);
  std::uint32_t noise = 0x2545F491u + static_cast<std::uint32_t>(key_byte);
  for (std::size_t i = 0; i < size; ++i) {
    noise = noise * 1664525u + 1013904223u;
    state.FileImage[i] = static_cast<char>(noise >> 24);
  }
  state.FileImage[0] = static_cast<char>(key_byte);
  const std::array<char, 5> awkward = {'\0', 26, '\r', '\n', '\0'};
  for (std::size_t i = 0; i < awkward.size() && 10 + i < size; ++i) state.FileImage[10 + i] = awkward[i];
  if (size >= 54) {
    state.KeySeed = encoding_key;
    state.AttributeValues = values;
    tamberlyx::EncodeAttributes(state);
  }
  return state.FileImage;
}

bool WriteFile(const std::filesystem::path& path, const ByteString& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_game FOLDER\n");
    return 2;
  }
  const std::filesystem::path game = argv[1];
  std::error_code error;
  for (const char* folder : {"SAVE1", "SAVE2", "SAVE3", "SAVE4"}) {
    std::filesystem::create_directories(game / folder, error);
  }
  bool ok = !error;
  // In use, decodes as stored.
  ok = ok && WriteFile(game / "SAVE1" / "DESC", "Borvald beside the quiet millpond");
  ok = ok && WriteFile(game / "SAVE1" / "PLAYER.DAT", PlayerFile(311, 90, 90, kWarrior));
  // In use, but its key byte does not match: the values need calibrating
  // (her Strength is 24).
  ok = ok && WriteFile(game / "SAVE2" / "DESC", "Mira in the flooded mines");
  ok = ok && WriteFile(game / "SAVE2" / "PLAYER.DAT", PlayerFile(400, 17, 40, kMage));
  // In use, but its PLAYER.DAT is too short to hold the attributes.
  ok = ok && WriteFile(game / "SAVE3" / "DESC", "Level 5, half written");
  ok = ok && WriteFile(game / "SAVE3" / "PLAYER.DAT", PlayerFile(40, 5, 5, kWarrior));
  // A PLAYER.DAT without a description: the position reads as not in use.
  ok = ok && WriteFile(game / "SAVE4" / "PLAYER.DAT", PlayerFile(311, 200, 200, kWarrior));
  if (!ok) {
    std::fprintf(stderr, "make_sample_game: cannot write the sample game in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
