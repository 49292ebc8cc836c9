#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlyx {

// The name of `names` nearest to `given`, a misspelling of one, as git
// suggests a command: the fewest letters added, dropped or changed (ASCII
// case aside), two at most; the first in `names` of those as near. Nullopt
// when none is within two, or `given` is too short for a guess to mean much.
std::optional<std::string> NearestName(std::string_view given, const std::vector<std::string>& names);

// The line that suggests `name`: "Did you mean Strength?".
std::string DidYouMean(const std::string& name);

}  // namespace tamberlyx
