#pragma once

namespace tamberlyx {

// Armed for as long as it lives: a file step that fails sets the error flag
// and the next step runs. Only the owning operation tests and clears the flag.
class FileErrorTrap {
 public:
  explicit FileErrorTrap(int& io_error_flag) : flag_(io_error_flag) {}
  FileErrorTrap(const FileErrorTrap&) = delete;
  FileErrorTrap& operator=(const FileErrorTrap&) = delete;

  // Passes a step's result on; a negative one (a failed step) sets the flag.
  template <typename Result>
  Result Step(Result result) {
    if (result < 0) flag_ = 1;
    return result;
  }

  // Records a step that failed without a result of its own.
  void Fail() { flag_ = 1; }

 private:
  int& flag_;
};

}  // namespace tamberlyx
