/*
 * Passes library lists to the parser as strings, whether well formed, cut short or meaningless,
 * and compares the folders it returns, order included. One test walks a table of texts; the other
 * builds a list longer than the parser will return. Bad input must yield the folders found so far
 * or none.
 */
#include "storage/SteamLibraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamberlyx {
namespace {

struct Case {
  const char* label;
  std::string vdf;
  std::vector<std::string> folders;
};

// Depth decides what a digit key means: directly under libraryfolders its string value is a
// folder, but inside apps the pair "1" "2" is passed over. The last case states its length, 5,
// because the literal starts with a NUL that would otherwise end it.
const std::vector<Case> kCases = {
    {"today's form, with apps and escapes",
     "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
     "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"130980111\"\n\t\t}\n\t}\n"
     "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n",
     {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
    {"the older form: digits name the folders",
     "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n"
     "\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n}\n",
     {"/mnt/games/SteamLibrary"}},
    {"a comment, and a path key in capitals",
     "// made by hand\n\"libraryfolders\" { \"0\" { \"PATH\" \"/a\" } }",
     {"/a"}},
    {"a path outside a library is none", "\"path\" \"/x\" \"libraryfolders\" { \"path\" \"/y\" }", {}},
    {"an apps list's digits are no folders",
     "\"libraryfolders\" { \"0\" { \"path\" \"/a\" \"apps\" { \"1\" \"2\" } } }",
     {"/a"}},
    {"cut short", "\"libraryfolders\" { \"0\" { \"path\" \"/a", {"/a"}},
    {"a stray closing brace ends it", "} \"libraryfolders\" { \"0\" { \"path\" \"/a\" } }", {}},
    {"empty", "", {}},
    {"not text at all", std::string("\0\xff{{\"", 5), {}},
};

TEST(SteamLibrariesTest, EachFileGivesItsLibraries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SteamLibraryFolders(c.vdf), c.folders);
  }
}

TEST(SteamLibrariesTest, SixteenLibrariesAtMost) {
  std::string vdf = "\"libraryfolders\" {";
  for (int i = 0; i < 20; ++i) vdf += " \"" + std::to_string(i) + "\" { \"path\" \"/l" + std::to_string(i) + "\" }";
  vdf += " }";
  const std::vector<std::string> folders = SteamLibraryFolders(vdf);
  // Of the keys 0 to 19 the first sixteen stay, so the last is /l15. The size is asserted because
  // back() on an empty vector is undefined.
  ASSERT_EQ(folders.size(), 16u);
  EXPECT_EQ(folders.back(), "/l15");
}

}  // namespace
}  // namespace tamberlyx
