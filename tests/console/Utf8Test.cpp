#include "console/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamberlyx {
namespace {

// What a text reads as, piece by piece: a character of so many bytes, or a
// rejected run of so many bytes.
struct Piece {
  bool valid;
  char32_t character;
  std::size_t length;
  bool operator==(const Piece&) const = default;
};

Piece Char(char32_t character, std::size_t length) { return {true, character, length}; }
Piece Run(std::size_t length) { return {false, 0, length}; }

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  if (!piece.valid) return out << "run of " << piece.length;
  return out << "U+" << std::hex << static_cast<unsigned>(piece.character) << std::dec << " in " << piece.length;
}

std::vector<Piece> ReadWhole(std::string_view text) {
  std::vector<Piece> pieces;
  while (!text.empty()) {
    const Utf8Read read = ReadUtf8(text);
    pieces.push_back({read.valid, read.character, read.length});
    text.remove_prefix(read.length);
  }
  return pieces;
}

// The same text fed to Utf8Decoder a byte at a time, as a terminal sends it.
std::vector<Piece> ReadByteByByte(std::string_view text) {
  std::vector<Piece> pieces;
  Utf8Decoder decoder;
  std::size_t begun = 0;  // bytes of the sequence taken so far
  for (std::size_t at = 0; at < text.size(); ++at) {
    switch (decoder.Take(static_cast<unsigned char>(text[at]))) {
      case Utf8Decoder::Step::kCharacter:
        pieces.push_back(Char(decoder.Character(), begun + 1));
        begun = 0;
        break;
      case Utf8Decoder::Step::kMore: ++begun; break;
      case Utf8Decoder::Step::kRejected: pieces.push_back(Run(1)); break;
      case Utf8Decoder::Step::kCutShort:
        pieces.push_back(Run(begun));
        begun = 0;
        --at;  // taken again
        break;
    }
  }
  if (decoder.Pending()) pieces.push_back(Run(begun));
  return pieces;
}

struct Edge {
  const char* label;
  std::string bytes;
  std::vector<Piece> pieces;
};

// Every edge of the decoder, one row each.
const std::vector<Edge> kEdges = {
    // The first and last character of each length.
    {"U+0000, the first of one byte", std::string(1, '\0'), {Char(0x0, 1)}},
    {"U+007F, the last of one byte", "\x7f", {Char(0x7F, 1)}},
    {"U+0080, the first of two bytes", "\xc2\x80", {Char(0x80, 2)}},
    {"U+07FF, the last of two bytes", "\xdf\xbf", {Char(0x7FF, 2)}},
    {"U+0800, the first of three bytes", "\xe0\xa0\x80", {Char(0x800, 3)}},
    {"U+FFFF, the last of three bytes", "\xef\xbf\xbf", {Char(0xFFFF, 3)}},
    {"U+10000, the first of four bytes", "\xf0\x90\x80\x80", {Char(0x10000, 4)}},
    {"U+10FFFF, the last character", "\xf4\x8f\xbf\xbf", {Char(0x10FFFF, 4)}},
    // Past the last character.
    {"U+110000", "\xf4\x90\x80\x80", {Run(1), Run(1), Run(1), Run(1)}},
    {"U+13FFFF, the most F4 can lead", "\xf4\xbf\xbf\xbf", {Run(1), Run(1), Run(1), Run(1)}},
    // Around the surrogates.
    {"U+D7FF, before the surrogates", "\xed\x9f\xbf", {Char(0xD7FF, 3)}},
    {"U+D800, the first surrogate", "\xed\xa0\x80", {Run(1), Run(1), Run(1)}},
    {"U+DFFF, the last surrogate", "\xed\xbf\xbf", {Run(1), Run(1), Run(1)}},
    {"U+E000, after the surrogates", "\xee\x80\x80", {Char(0xE000, 3)}},
    {"a surrogate pair in two sequences",
     "\xed\xa0\xbd\xed\xb2\xa9",
     {Run(1), Run(1), Run(1), Run(1), Run(1), Run(1)}},
    // Overlong forms of each length: the smallest and the largest.
    {"NUL in two bytes", "\xc0\x80", {Run(1), Run(1)}},
    {"U+007F in two bytes", "\xc1\xbf", {Run(1), Run(1)}},
    {"NUL in three bytes", "\xe0\x80\x80", {Run(1), Run(1), Run(1)}},
    {"A in three bytes", "\xe0\x81\x81", {Run(1), Run(1), Run(1)}},
    {"U+07FF in three bytes", "\xe0\x9f\xbf", {Run(1), Run(1), Run(1)}},
    {"NUL in four bytes", "\xf0\x80\x80\x80", {Run(1), Run(1), Run(1), Run(1)}},
    {"U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", {Run(1), Run(1), Run(1), Run(1)}},
    // Cut short at each position: at the end, by a character, by a lead byte.
    {"two bytes, the end after the first", "\xc3", {Run(1)}},
    {"three bytes, the end after the first", "\xe2", {Run(1)}},
    {"three bytes, the end after the second", "\xe2\x95", {Run(2)}},
    {"four bytes, the end after the first", "\xf0", {Run(1)}},
    {"four bytes, the end after the second", "\xf0\x9f", {Run(2)}},
    {"four bytes, the end after the third", "\xf0\x9f\x8e", {Run(3)}},
    {"two bytes, cut by a letter",
     "\xc3"
     "a",
     {Run(1), Char('a', 1)}},
    {"three bytes, cut by a letter after two",
     "\xe2\x95"
     "a",
     {Run(2), Char('a', 1)}},
    {"four bytes, cut by a letter after three",
     "\xf0\x9f\x8e"
     "a",
     {Run(3), Char('a', 1)}},
    {"a lead cut by a lead", "\xc3\xc3\xa9", {Run(1), Char(0xE9, 2)}},
    {"four bytes cut by a whole character", "\xf0\x9f\xf4\x8f\xbf\xbf", {Run(2), Char(0x10FFFF, 4)}},
    // Bytes C0 to FF where a continuation byte must be.
    {"C0 as a continuation", "\xc3\xc0", {Run(1), Run(1)}},
    {"FF as the third byte", "\xe2\x95\xff", {Run(2), Run(1)}},
    {"F4 as the fourth byte", "\xf0\x9f\x8e\xf4", {Run(3), Run(1)}},
    // Lone continuation bytes.
    {"80, the first continuation byte", "\x80", {Run(1)}},
    {"BF, the last continuation byte", "\xbf", {Run(1)}},
    {"a continuation byte after a whole character", "\xc3\xa9\xa9", {Char(0xE9, 2), Run(1)}},
    // Bytes that lead nothing.
    {"C0", "\xc0", {Run(1)}},
    {"C1", "\xc1", {Run(1)}},
    {"F5, the first past F4", "\xf5\x80\x80\x80", {Run(1), Run(1), Run(1), Run(1)}},
    {"F8, a five-byte lead once", "\xf8\x88\x80\x80\x80", {Run(1), Run(1), Run(1), Run(1), Run(1)}},
    {"FE", "\xfe", {Run(1)}},
    {"FF", "\xff", {Run(1)}},
};

TEST(Utf8Test, EveryEdgeReadsAsItsRow) {
  for (const Edge& edge : kEdges) {
    SCOPED_TRACE(edge.label);
    EXPECT_EQ(ReadWhole(edge.bytes), edge.pieces);
    EXPECT_EQ(ReadByteByByte(edge.bytes), edge.pieces);
    if (edge.pieces.size() == 1 && edge.pieces[0].valid) {
      std::string encoded;
      AppendUtf8(encoded, edge.pieces[0].character);
      EXPECT_EQ(encoded, edge.bytes);
    }
  }
}

TEST(Utf8Test, EveryCharacterReadsBackAndNoSurrogateDoes) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    std::string encoded;
    AppendUtf8(encoded, c);
    const Utf8Read read = ReadUtf8(encoded);
    if (c >= 0xD800 && c <= 0xDFFF) {
      ASSERT_FALSE(read.valid) << std::hex << static_cast<unsigned>(c);
    } else {
      ASSERT_TRUE(read.valid && read.character == c && read.length == encoded.size())
          << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(Utf8Test, WhatReadsAsACharacterIsItsShortestForm) {
  // Every two bytes, and every lead with every second byte before two
  // continuation bytes: a character read is no surrogate, at most U+10FFFF,
  // and the bytes read are its own encoding.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      for (const char* tail : {"", "\x80\x80", "\xbf\xbf"}) {
        const std::string text = std::string{static_cast<char>(first), static_cast<char>(second)} + tail;
        const Utf8Read read = ReadUtf8(text);
        ASSERT_GE(read.length, 1u);
        if (!read.valid) continue;
        ASSERT_TRUE(read.character <= 0x10FFFF && (read.character < 0xD800 || read.character > 0xDFFF));
        std::string encoded;
        AppendUtf8(encoded, read.character);
        ASSERT_EQ(encoded, text.substr(0, read.length)) << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace tamberlyx
