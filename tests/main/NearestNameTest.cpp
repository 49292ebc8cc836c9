// The nearest name to a misspelling, as the refusals suggest it.
#include "main/NearestName.h"

#include <gtest/gtest.h>

namespace tamberlyx {
namespace {

TEST(NearestNameTest, TwoEditsAtMostTheFirstOfTheNearest) {
  const std::vector<std::string> names = {"Strength", "Dexterity", "Sword", "Swimming", "--json", "--csv"};
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Strenght", "Strength"},                                                    // two letters swapped: two changes
      {"strength", "Strength"},                                                    // case aside
      {"Strengthh", "Strength"},                                                   // one added
      {"Dxterity", "Dexterity"},                                                   // one dropped
      {"Swrd", "Sword"},         {"Swimmer", std::nullopt},                        // three away
      {"--jsno", "--json"},      {"--cvs", "--csv"},        {"Sw", std::nullopt},  // too short to guess
      {"Mana", std::nullopt},
  };
  for (const auto& [given, nearest] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(NearestName(given, names), nearest);
  }
  EXPECT_EQ(DidYouMean("Strength"), "Did you mean Strength?");
}

}  // namespace
}  // namespace tamberlyx
