// The pieces of the Linux folder choosers that work on values: the D-Bus
// messages the portal is asked and answers with, its URIs, and Tab's
// completion of a typed path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/DBusWire.h"
#include "platform/posix/TypedFolderPath.h"
#include "support/MemoryFileSystem.h"

namespace tamberlyx {
namespace {

// The body of a portal's Response: `response`, then results with the
// strings of "uris" among values of other types the reader must pass over.
std::string ResponseBody(std::uint32_t response, const std::vector<std::string>& uris) {
  // Lays out the body by hand in the order of the signature ua{sv}: the number, then an array of
  // entries, each a key followed by a variant, which is written as a signature and then its value.
  DBusWriter body;
  body.Uint32(response);
  // The number given is the alignment of the elements: 8 for dictionary entries and structs, 4 for
  // strings, which begin with a 32-bit length.
  const DBusWriter::ArrayMark results = body.BeginArray(8);
  body.BeginStruct();
  body.String("choices");
  body.Signature("a(ss)");
  const DBusWriter::ArrayMark choices = body.BeginArray(8);
  body.BeginStruct();
  body.String("encoding");
  body.String("utf8");
  // The inner array must end before the next entry begins, or that entry would be counted as part
  // of it.
  body.EndArray(choices);
  body.BeginStruct();
  body.String("uris");
  body.Signature("as");
  const DBusWriter::ArrayMark strings = body.BeginArray(4);
  for (const std::string& uri : uris) body.String(uri);
  body.EndArray(strings);
  body.BeginStruct();
  body.String("writable");
  body.Signature("b");
  body.Boolean(true);
  body.EndArray(results);
  return body.Bytes();
}

TEST(DBusWireTest, AMessageReadsBackAsItWasWritten) {
  DBusMessage sent;
  sent.type = DBusType::kSignal;
  sent.serial = 7;
  sent.reply_serial = 3;
  sent.path = "/org/freedesktop/portal/desktop/request/1_42/tamberlyx1";
  sent.interface = "org.freedesktop.portal.Request";
  sent.member = "Response";
  sent.destination = ":1.42";
  sent.signature = "ua{sv}";
  sent.body = ResponseBody(0, {"file:///home/p/GOG%20Games/UW"});
  const std::string bytes = EncodeDBusMessage(sent);
  DBusMessage read;
  // The bytes of a following message are in the buffer too, so the result must be the length of
  // the first message alone and not of all that was given.
  ASSERT_EQ(DecodeDBusMessage(bytes + "next", read), static_cast<long>(bytes.size()));
  EXPECT_EQ(read.type, DBusType::kSignal);
  EXPECT_EQ(read.serial, 7u);
  EXPECT_EQ(read.reply_serial, 3u);
  EXPECT_EQ(read.path, sent.path);
  EXPECT_EQ(read.interface, sent.interface);
  EXPECT_EQ(read.member, sent.member);
  EXPECT_EQ(read.destination, sent.destination);
  EXPECT_EQ(read.signature, sent.signature);
  EXPECT_EQ(read.body, sent.body);
  // Each shorter start waits for more; a start that is no message is refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(DecodeDBusMessage(bytes.substr(0, size), read), 0);
  }
  // The first byte of a D-Bus message names its byte order, 'l' or 'B'. With an x there no further
  // bytes could help, hence -1 and not the 0 that asks for more.
  EXPECT_EQ(DecodeDBusMessage("x" + bytes.substr(1), read), -1);
}

TEST(DBusWireTest, APortalsResponseGivesItsNumberAndItsUris) {
  struct Case {
    const char* label;
    std::uint32_t response;
    std::vector<std::string> uris;
  };
  const Case cases[] = {
      {"chosen", 0, {"file:///home/p/UW"}},
      {"two chosen", 0, {"file:///a", "file:///b"}},
      {"cancelled", 1, {}},
      {"ended otherwise", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DBusMessage message;
    message.signature = "ua{sv}";
    message.body = ResponseBody(c.response, c.uris);
    const std::optional<PortalResponse> response = ReadPortalResponse(message, "uris");
    // An assertion that ends the test here, since the lines below look into the optional.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->response, c.response);
    EXPECT_EQ(response->values, c.uris);
  }
  DBusMessage other;
  other.signature = "u";
  // The length is passed because a string made from the literal alone would end at its first zero
  // byte. The body fits its signature "u", so it is the signature that makes this no portal
  // response.
  other.body = std::string("\0\0\0\0", 4);
  EXPECT_FALSE(ReadPortalResponse(other, "uris"));
  DBusMessage cut;
  cut.signature = "ua{sv}";
  // Thirty bytes end inside the first entry: the number and the array's length take 8, the key
  // "choices" 12 and its signature 7, so after one byte of padding the inner array's length would
  // fill bytes 28 to 31. The reader must give nothing rather than a response without URIs.
  cut.body = ResponseBody(0, {"file:///a"}).substr(0, 30);
  EXPECT_FALSE(ReadPortalResponse(cut, "uris"));
}

TEST(DBusWireTest, AFileUriGivesItsPath) {
  // An escape becomes one byte, so %2F turns into a real slash and %c3%9b into two bytes. The
  // expected string is split before its 2 because the compiler would read that digit as part of
  // the hex escape. An escape cut short or not hexadecimal, a zero byte, another host or another
  // scheme gives no path.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///home/p/GOG%20Games/UW", "/home/p/GOG Games/UW"},
      {"file://localhost/srv/UW%c3%9b2",
       "/srv/UW\xc3\x9b"
       "2"},
      {"file:///a%2Fb", "/a/b"},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00", std::nullopt},
      {"file://other-host/srv", std::nullopt},
      {"sftp:///srv", std::nullopt},
      {"file:relative", std::nullopt},
  };
  for (const auto& [uri, path] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(PathOfFileUri(uri), path);
  }
}

TEST(TypedFolderPathTest, TabCompletesFolderNamesAsFarAsTheyAgree) {
  // The memory disk's paths start at its top, the current folder.
  testing::MemoryFileSystem files;
  for (const char* folder : {"home", "home/p", "home/p/GOG Games", "home/p/GOG Games/UnderWorld", "home/p/Games",
                             "home/p/.local", "home/p/Music", "srv", "srv/UW1", "srv/UW2"}) {
    ASSERT_TRUE(files.AddFolder(folder)) << folder;
  }
  // GOG.txt and srv.txt share their beginnings with folders. Were files counted, "~/GOG" and "sr"
  // would each have two matches and could not complete to a folder with its slash.
  ASSERT_TRUE(files.AddFile("home/p/GOG.txt", "not a folder"));
  ASSERT_TRUE(files.AddFile("srv.txt", "not a folder"));
  struct Case {
    const char* typed;
    std::string text;
    std::vector<std::string> choices;
  };
  // A single match is completed with a slash. Several matches first extend the text as far as they
  // agree, "srv/U" to "srv/UW", and are listed only when nothing can be added, as for "srv/UW"
  // itself. The tilde stays as typed, and .local is offered only once a dot is typed.
  const Case cases[] = {
      {"~", "~/", {}},
      {"~/GOG", "~/GOG Games/", {}},
      {"~/GOG Games/", "~/GOG Games/UnderWorld/", {}},
      {"~/G", "~/G", {"GOG Games", "Games"}},
      {"~/.l", "~/.local/", {}},
      {"~/", "~/", {"GOG Games", "Games", "Music"}},
      {"sr", "srv/", {}},
      {"srv/U", "srv/UW", {}},
      {"srv/UW", "srv/UW", {"UW1", "UW2"}},
      {"srv/X", "srv/X", {}},
      {"nowhere/x", "nowhere/x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const FolderCompletion completion = CompleteFolderPath(files, c.typed, "home/p");
    EXPECT_EQ(completion.text, c.text);
    EXPECT_EQ(completion.choices, c.choices);
  }
}

TEST(TypedFolderPathTest, TildeStandsForTheHomeAtTheStartOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"~", "/home/p"}, {"~/UW", "/home/p/UW"}, {"~other/UW", "~other/UW"}, {"a/~/b", "a/~/b"}, {"/srv", "/srv"}};
  for (const auto& [typed, expanded] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(ExpandHome(typed, "/home/p"), expanded);
  }
  // With no home known the text stays as it is; putting the empty home in place of the tilde would
  // give /UW, a folder at the root.
  EXPECT_EQ(ExpandHome("~/UW", ""), "~/UW");
}

}  // namespace
}  // namespace tamberlyx
