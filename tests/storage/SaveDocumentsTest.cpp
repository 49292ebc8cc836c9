#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/SaveNoticeRows.h"

// The guide and the manual page quote every line a save's notices print.

namespace tamberlyx {
namespace {

// `text` with the manual page's quotes and font changes as plain text and
// every run of blanks and line ends as one blank.
std::string Plain(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\(lq", "\""},
                                 {"\\(rq", "\""},
                                 {"\\fI", ""},
                                 {"\\fP", ""},
                                 {"\\-", "-"}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
    }
  }
  std::string plain;
  for (char c : text) {
    const char blank = c == '\n' ? ' ' : c;
    if (blank == ' ' && !plain.empty() && plain.back() == ' ') continue;
    plain += blank;
  }
  return plain;
}

std::string Document(const char* name) {
  std::ifstream in(std::string(TAMBERLYX_SOURCE_DIR) + "/" + name, std::ios::binary);
  return Plain(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

TEST(SaveDocuments, TheGuideAndTheManualPageQuoteEveryNotice) {
  for (const char* document : {"README.md", "docs/tamberlyx.6.in"}) {
    const std::string text = Document(document);
    ASSERT_FALSE(text.empty()) << document;
    for (const testing::NoticeRow& row : testing::NoticeRows()) {
      for (const std::string& line : row.lines) {
        if (line.rfind("Cause: ", 0) == 0) continue;  // the documents give examples of causes
        SCOPED_TRACE(std::string(document) + ", " + row.label);
        EXPECT_NE(text.find("\"" + Plain(line) + "\""), std::string::npos) << line;
      }
    }
  }
}

}  // namespace
}  // namespace tamberlyx
