/*
 * Walks KeyValues text once and collects folder paths without building a tree. Tokens cuts the
 * text into strings and braces, and SteamLibraryFolders pairs the strings as key and value while
 * counting open braces. The depth and the key together decide which values are folders, so both
 * layouts of the file are read in the same pass.
 */
#include "storage/SteamLibraries.h"

#include <optional>

#include "storage/SavePaths.h"

namespace tamberlyx {

namespace {

// One piece of a KeyValues text: a string (quoted or bare) or a brace.
struct Token {
  enum class Kind { kText, kOpen, kClose } kind = Kind::kText;
  std::string text;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, or nullopt at the end of the text.
  std::optional<Token> Next() {
    SkipBlanksAndComments();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return Token{c == '{' ? Token::Kind::kOpen : Token::Kind::kClose, ""};
    }
    return Token{Token::Kind::kText, c == '"' ? Quoted() : Bare()};
  }

 private:
  void SkipBlanksAndComments() {
    for (;;) {
      while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
      // Slashes start a comment only where a token could start, so those inside a quoted path or a
      // bare word stay.
      if (at_ >= text_.size() || text_.substr(at_, 2) != "//") return;
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    }
  }

  std::string Quoted() {
    std::string text;
    for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
        const char escaped = text_[++at_];
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      } else {
        text += text_[at_];
      }
    }
    // The closing quote, where the text has one.
    if (at_ < text_.size()) ++at_;
    return text;
  }

  std::string Bare() {
    // Next comes here only on a character that is neither blank nor brace, so at least one is
    // taken and the scan moves on.
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}') ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SteamLibraryFolders(std::string_view vdf) {
  std::vector<std::string> folders;
  Tokens tokens(vdf);
  int depth = 0;
  // Unset means that the next string is a key; an empty quoted key still counts as one.
  std::optional<std::string> key;
  while (folders.size() < kMostSteamLibraries) {
    const std::optional<Token> token = tokens.Next();
    if (!token) break;
    if (token->kind == Token::Kind::kOpen) {
      // The brace uses up the key before it: in "libraryfolders" { "0" { "path" "D:\\Games" } }
      // the path is read at depth 2.
      ++depth;
      key.reset();
    } else if (token->kind == Token::Kind::kClose) {
      // One closing brace too many ends the scan, and the folders found so far are returned.
      if (--depth < 0) break;
      key.reset();
    } else if (!key) {
      key = token->text;
    } else {
      // A key's value: a library's own "path", or the older form's "1" "D:\\SteamLibrary".
      const bool library = (depth == 2 && SameIgnoringCase(*key, "path")) || (depth == 1 && IsNumber(*key));
      if (library && !token->text.empty()) folders.push_back(token->text);
      key.reset();
    }
  }
  return folders;
}

}  // namespace tamberlyx
