#include "console/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace tamberlyx {
namespace {

struct Case {
  long long value;
  int width;
};

// Each as printf writes it, the digits fewer than, as many as and more than the width.
const std::vector<Case> kCases = {
    {0, 0},  {0, 1},     {0, 4},   {7, 2},     {12, 2},         {123, 2},       {2027, 4},        {999, 3},
    {-5, 4}, {-1234, 2}, {255, 4}, {65535, 4}, {LLONG_MAX, 16}, {LLONG_MIN, 3}, {0x1234abcd, 16},
};

TEST(NumberText, WritesAsPrintfDoes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
    char decimal[64];
    std::snprintf(decimal, sizeof decimal, "%0*lld", c.width, c.value);
    EXPECT_EQ(PaddedDecimal(c.value, c.width), decimal);
    const auto bits = static_cast<unsigned long long>(c.value);
    char hex[64];
    std::snprintf(hex, sizeof hex, "%0*llx", c.width, bits);
    EXPECT_EQ(PaddedHex(bits, c.width), hex);
  }
}

}  // namespace
}  // namespace tamberlyx
