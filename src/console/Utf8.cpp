#include "console/Utf8.h"

namespace tamberlyx {

namespace {

constexpr unsigned char kLowestContinuation = 0x80;
constexpr unsigned char kHighestContinuation = 0xBF;

// How a sequence begins: the continuation bytes its lead byte announces, the
// bits of the character the lead carries, and the range its second byte must
// be in so that the character is in its shortest form, no surrogate and at
// most U+10FFFF.
struct Lead {
  unsigned char first;
  unsigned char last;
  int continuations;
  unsigned char mask;
  unsigned char second_low;
  unsigned char second_high;
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},  // below A0: overlong
    {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},  // above 9F: a surrogate
    {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},  // below 90: overlong
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},  // above 8F: past U+10FFFF
};

const Lead* FindLead(unsigned char byte) {
  for (const Lead& lead : kLeads) {
    if (byte >= lead.first && byte <= lead.last) return &lead;
  }
  return nullptr;
}

}  // namespace

Utf8Decoder::Step Utf8Decoder::Take(unsigned char byte) {
  if (needed_ > 0) {
    if (byte < low_ || byte > high_) {
      needed_ = 0;
      return Step::kCutShort;
    }
    character_ = (character_ << 6) | (byte & 0x3F);
    low_ = kLowestContinuation;
    high_ = kHighestContinuation;
    return --needed_ == 0 ? Step::kCharacter : Step::kMore;
  }
  if (byte < 0x80) {
    character_ = byte;
    return Step::kCharacter;
  }
  const Lead* lead = FindLead(byte);
  if (lead == nullptr) return Step::kRejected;
  character_ = byte & lead->mask;
  needed_ = lead->continuations;
  low_ = lead->second_low;
  high_ = lead->second_high;
  return Step::kMore;
}

Utf8Read ReadUtf8(std::string_view text) {
  Utf8Decoder decoder;
  for (std::size_t at = 0; at < text.size(); ++at) {
    switch (decoder.Take(static_cast<unsigned char>(text[at]))) {
      case Utf8Decoder::Step::kCharacter: return {true, decoder.Character(), at + 1};
      case Utf8Decoder::Step::kMore: break;
      case Utf8Decoder::Step::kRejected: return {false, 0, at + 1};
      case Utf8Decoder::Step::kCutShort: return {false, 0, at};
    }
  }
  return {false, 0, text.size()};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tamberlyx
