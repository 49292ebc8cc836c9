/*
 * Finds a likely intended name by edit distance, comparing the given word with each candidate and
 * keeping the closest.
 */
#include "main/NearestName.h"

#include <algorithm>

namespace tamberlyx {

namespace {

constexpr std::size_t kMostEdits = 2;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The edit distance of `a` and `b`, ASCII case aside.
std::size_t Distance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: before being overwritten, row[j] holds the value
  // above, and `diagonal` saves the one above and to the left. "Strenght" against "Strength" gives
  // 2, since swapped letters count as two changes.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> NearestName(std::string_view given, const std::vector<std::string>& names) {
  // Two edits could turn a word this short into any other of its length.
  if (given.size() <= kMostEdits) return std::nullopt;
  std::optional<std::string> nearest;
  std::size_t best = kMostEdits + 1;
  for (const std::string& name : names) {
    const std::size_t distance = Distance(given, name);
    // Starting at 3 enforces the limit, and the strict comparison keeps the first of equally near
    // names.
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string DidYouMean(const std::string& name) { return "Did you mean " + name + "?"; }

}  // namespace tamberlyx
