#pragma once

namespace tamberlyx {

// Readies a run in the page: the current folder takes the name of the game
// folder the player opened, so that messages name it.
class WebStart {
 public:
  WebStart(int& argc, char**& argv);
};

}  // namespace tamberlyx
