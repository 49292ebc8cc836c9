/*
 * Maps each prompt kind to its key bytes; kAnyKey and a value outside the enumeration both give an
 * empty view.
 */
#include "console/AskedKeys.h"

namespace tamberlyx {

std::string_view KeysAsked(AskedKeys asked) {
  switch (asked) {
    case AskedKeys::kAnyKey: return "";
    case AskedKeys::kPosition: return "1234q";
    case AskedKeys::kYesNo: return "yn";
    case AskedKeys::kAttribute: return "abcdefghijklmnopqrstuvw\x1b";
    case AskedKeys::kNumber: return "1234567890\b\r\x1b";
  }
  return "";
}

}  // namespace tamberlyx
