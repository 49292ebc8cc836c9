/*
 * Runs the show, set, restore and history commands against a game folder held in memory and checks
 * their exit status, both output streams and the files they leave. The fixture lays out four save
 * positions, from a good one to one not in use. A test builds a request, Run passes it through the
 * command's entry, and the returned Result is compared as a whole or by its beginning. Character
 * files come from PlayerImage, and Decoded reads their bytes independently of the commands.
 * Several case tables share one disk from row to row, so the order of their rows matters.
 */
#include "main/Commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes/AttributeCodec.h"
#include "main/HistoryCommand.h"
#include "main/RestoreCommand.h"
#include "main/SetCommand.h"
#include "main/ShowCommand.h"
#include "storage/SaveHistory.h"
#include "support/SampleGame.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using std::chrono::sys_days;
using std::chrono::system_clock;
using namespace std::chrono_literals;
using testing::kSampleValues;
using testing::PlayerImage;

// In attribute order A to W. Later tests count on index 0 being Strength 24, index 3 Attack 8 and
// index 10 Mana 25.
constexpr testing::Attributes kMiraValues = {24, 19, 21, 8, 7, 5, 3, 9, 2, 14, 25, 6,
                                             4,  3,  2,  1, 0, 9, 8, 7, 6, 5,  4};

// Position 1: Borvald, key byte 90; 2: Mira, whose key byte (17) is not
// the key her values are stored with (40); 3: a PLAYER.DAT one byte too
// short; 4: not in use.
const CommandEntry& EntryOf(const ShowRequest& /*request*/) { return kShowCommand; }
// These overloads let Run choose the entry from the type of the request. A new request type needs
// one too, or Run will not compile for it.
const CommandEntry& EntryOf(const SetRequest& /*request*/) { return kSetCommand; }
const CommandEntry& EntryOf(const RestoreRequest& /*request*/) { return kRestoreCommand; }
const CommandEntry& EntryOf(const HistoryRequest& /*request*/) { return kHistoryCommand; }

// The arguments are the file size, the key byte written in the file, the key the values are stored
// under, and the values. Here both keys are 90, so the file reads correctly with its own byte.
const std::string kBorvald = PlayerImage(311, 90, 90, kSampleValues);
const std::string kMira = PlayerImage(311, 17, 40, kMiraValues);

// Attributes run down the left column, A to L, and then down the right, M to W. With 23 of them
// the last row has only a left half.
const std::string kBorvaldTable =
    "Key: 90\n"
    "A. Strength         30                 M. Casting           11\n"
    "B. Dexterity        22                 N. Traps             0\n"
    "C. Intelligence     18                 O. Search            5\n"
    "D. Attack           12                 P. Tracking          1\n"
    "E. Defense          9                  Q. Sneak             8\n"
    "F. Unarmed          6                  R. Repair            2\n"
    "G. Sword            15                 S. Charm             3\n"
    "H. Axe              3                  T. Picklock          10\n"
    "I. Mace             4                  U. Acrobat           4\n"
    "J. Missile          2                  V. Appraise          6\n"
    "K. Mana             20                 W. Swimming          255\n"
    "L. Lore             7\n";

const std::string kNotReadable = "PLAYER.DAT does not exist or is corrupted for this save position.";

// Attribute `i` of `image` under `key`, decoded from the file's layout: the
// byte at 31 + i, masked by (key + 3 * offset) mod 256.
int Decoded(const std::string& image, int key, int i) {
  // For attribute 0 under key 90 the offset is 31 and the mask 90 + 93 = 183, so Strength 30 is
  // stored as 169. Under key 200 the sum 293 wraps to 37. The cast to an unsigned byte stops
  // values from 128 up being extended with sign bits, which would make the result negative.
  return static_cast<std::uint8_t>(image[31 + i]) ^ ((key + 3 * (31 + i)) & 0xFF);
}

// The instant `day` of December 2019 at 07:02:26.123 UTC: long before any
// save the commands make while the test runs.
system_clock::time_point December(int day) {
  return sys_days{std::chrono::year{2019} / 12 / day} + 7h + 2min + 26s + 123ms;
}

// Matches December(day) as the history writes it. The day is not padded, so it must have two
// digits; the tests use 22 to 24.
std::string Stamp(int day) { return "201912" + std::to_string(day) + "T070226.123Z"; }

struct Result {
  int status;
  std::string out;
  std::string err;
  // Lets one EXPECT_EQ compare the status and both streams together.
  bool operator==(const Result&) const = default;
};

// GoogleTest finds this by the argument's namespace and uses it to print a Result in a failure
// message.
void PrintTo(const Result& result, std::ostream* os) {
  *os << "{" << result.status << ", \"" << result.out << "\", \"" << result.err << "\"}";
}

std::string ReadBack(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  // The stream is closed here, so the caller must not use or close it afterwards.
  std::fclose(stream);
  return text;
}

class CommandsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so changes to this disk do not carry over from
  // one test to another, though they do between the rows of one test.
  CommandsTest() {
    // The game folder is the disk's top folder.
    disk_.state.folder = "state";
    disk_.AddFolder("state");
    Lay(1, "Borvald", kBorvald);
    Lay(2, "Mira", kMira);
    // The last attribute byte is at offset 31 + 22 = 53, so a file needs 54 bytes to hold them
    // all.
    Lay(3, "Short", PlayerImage(53, 90, 90, kSampleValues));
    disk_.AddFolder("SAVE4");
    // Position 4 has a folder and a DESC but no PLAYER.DAT. The tests expect it to be reported as
    // not in use, which is a different message from the one for position 3.
    disk_.AddFile("SAVE4/DESC", "<not used yet>");
  }

  void Lay(int position, const std::string& description, const std::string& player) {
    const std::string folder = "SAVE" + std::to_string(position);
    disk_.AddFolder(folder);
    disk_.AddFile(folder + "/DESC", description);
    disk_.AddFile(folder + "/PLAYER.DAT", player);
  }

  // A missing file reads as "(none)", so tests can compare absence like any other content.
  std::string File(int position, const char* name) {
    const auto node = disk_.Find("SAVE" + std::to_string(position) + "/" + name, false);
    return node ? node->bytes : "(none)";
  }

  // Runs `request` as the command line would, through its command's entry.
  template <class Request>
  Result Run(const Request& request) {
    // Each run has its own pair of temporary files, which ReadBack closes.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The same memory disk is given for both storages, so whatever a command writes can be
    // examined through File and KeptCopies.
    CommandContext context{disk_, disk_, out, err, nullptr, GlyphCharset::kUtf8};
    const int status = RunCommand(CommandRequest(EntryOf(request), request), context);
    return {status, ReadBack(out), ReadBack(err)};
  }

  // Keeps `image` as position `position`'s copy of December `day`.
  void Keep(int position, const std::string& image, int day) {
    // A failing ASSERT leaves this helper only; the test that called it is marked as failed but
    // goes on.
    ASSERT_EQ(KeepReplacedFile(disk_, position, image, December(day)), 0);
  }

  testing::MemoryStorage disk_;
};

// The places are kind, key, index and value; those that the kind does not use are 0.
KeyChoice GivenKey(int key) { return {KeyChoice::Kind::kGiven, key, 0, 0}; }
KeyChoice KnownValue(int index, int value) { return {KeyChoice::Kind::kKnown, 0, index, value}; }

// No positions means all four, and an empty key choice means the key byte in the file.
ShowRequest Show(std::vector<int> positions, OutputFormat format = OutputFormat::kTable, KeyChoice key = {}) {
  return {std::move(positions), format, key};
}

SetRequest Set(int position, std::vector<NewValue> values, bool dry_run = false, KeyChoice key = {}) {
  return {position, std::move(values), dry_run, key};
}

// A position asked for by number that cannot be shown gives status 1 and a message on the error
// stream, while the other positions asked for are still printed. In the listing of all four the
// same positions are ordinary output and the status stays 0.
TEST_F(CommandsTest, ShowEachWayAndEachRefusal) {
  struct Case {
    const char* label;
    ShowRequest request;
    Result result;
    bool whole = true;  // false: the output begins with result.out
  };
  // Expected both for the key given as 40 and for the key worked out from Strength 24: the stored
  // byte is 157, 157 xor 24 is 133, and 133 - 93 is 40.
  const std::string mira_key_40 = "Position 2: Mira\nKey: 40\n";
  const std::vector<Case> cases = {
      {"all four as a table: the unusable ones are part of it",
       Show({}),
       {0,
        "Position 1: Borvald\n" + kBorvaldTable + "\nPosition 2: Mira\nKey: 17\n" + "A. Strength         " +
            std::to_string(Decoded(kMira, 17, 0)),
        ""},
       false},
      {"one by number", Show({1}), {0, "Position 1: Borvald\n" + kBorvaldTable, ""}},
      {"a position not in use, by number",
       Show({4}),
       {1, "", "tamberlyx: position 4: Save Position 4 is not in use.\n"}},
      {"a short PLAYER.DAT, by number",
       Show({3, 1}),
       {1, "Position 1: Borvald\n" + kBorvaldTable, "tamberlyx: position 3: " + kNotReadable + "\n"}},
      {"a key given", Show({2}, OutputFormat::kTable, GivenKey(40)), {0, mira_key_40, ""}, false},
      {"the key a known value makes",
       Show({2}, OutputFormat::kTable, KnownValue(0, 24)),
       {0, mira_key_40, ""},
       false},
      {"CSV",
       Show({1}, OutputFormat::kCsv),
       {0, "position,letter,name,value\r\n1,A,Strength,30\r\n1,B,Dexterity,22\r\n", ""},
       false},
      {"JSON of unusable positions named",
       Show({4, 3}, OutputFormat::kJson),
       {1,
        "[\n  {\n    \"position\": 4,\n    \"in_use\": false,\n    \"readable\": false,\n    \"description\": null,\n"
        "    \"key\": null,\n    \"attributes\": []\n  },\n  {\n    \"position\": 3,\n    \"in_use\": true,\n"
        "    \"readable\": false,\n    \"description\": \"Short\",\n    \"key\": null,\n    \"attributes\": []\n  "
        "}\n]\n",
        "tamberlyx: position 4: Save Position 4 is not in use.\ntamberlyx: position 3: " + kNotReadable + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result result = Run(c.request);
    EXPECT_EQ(result.status, c.result.status);
    EXPECT_EQ(result.err, c.result.err);
    // Long listings are checked as far as the case spells them out.
    EXPECT_EQ(c.whole ? result.out : result.out.substr(0, c.result.out.size()), c.result.out);
  }
  // The listing of all four ends with the two unusable positions in the menu's words.
  EXPECT_TRUE(Run(Show({})).out.ends_with("\nPosition 3: Short\n" + kNotReadable +
                                          "\n\nPosition 4\nSave Position 4 is not in use.\n"));
  // Under the key her values were stored with, Mira's values are hers.
  const std::string mira = Run(Show({2}, OutputFormat::kCsv, GivenKey(40))).out;
  for (int i = 0; i < kAttributeCount; ++i) {
    // The line breaks on both sides make the search match a whole row, so a value of 2 cannot be
    // satisfied by a row that holds 25.
    EXPECT_NE(mira.find("\r\n2," + std::string(1, static_cast<char>('A' + i)) + "," +
                        std::string(AttributeNameTable[i]) + "," + std::to_string(kMiraValues[i]) + "\r\n"),
              std::string::npos);
  }
}

TEST_F(CommandsTest, SetSavesKeepsTheFormerFileAndRefusesWhatItCannotDo) {
  struct Case {
    const char* label;
    SetRequest request;
    Result result;
    bool saved;
  };
  // The one row that saves comes last. The rows before it expect no PLAYER.OLD and no kept copy,
  // and those for position 1 expect its values as first laid out.
  const std::vector<Case> cases = {
      {"a dry run", Set(1, {{0, 40}, {22, 0}}, true), {0, "Strength 30 -> 40\nSwimming 255 -> 0\n", ""}, false},
      {"the values already so",
       Set(1, {{0, 30}}),
       {0, "", "tamberlyx: position 1: the values are already so; nothing to save.\n"},
       false},
      {"a position not in use",
       Set(4, {{0, 30}}),
       {1, "", "tamberlyx: position 4: Save Position 4 is not in use.\n"},
       false},
      {"a short PLAYER.DAT", Set(3, {{0, 31}}), {1, "", "tamberlyx: position 3: " + kNotReadable + "\n"}, false},
      {"a save", Set(1, {{0, 40}, {6, 16}}), {0, "Strength 30 -> 40\nSword 15 -> 16\n", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Read before the run, as it serves twice: to see whether PLAYER.DAT changed, and as the
    // content PLAYER.OLD must have after a save.
    const std::string before = File(c.request.position, "PLAYER.DAT");
    EXPECT_EQ(Run(c.request), c.result);
    EXPECT_EQ(File(c.request.position, "PLAYER.DAT") != before, c.saved);
    EXPECT_EQ(File(c.request.position, "PLAYER.OLD"), c.saved ? before : "(none)");
    EXPECT_EQ(KeptCopies(disk_, c.request.position).size(), c.saved ? 1u : 0u);
  }
  const std::string saved = File(1, "PLAYER.DAT");
  EXPECT_EQ(Decoded(saved, 90, 0), 40);
  EXPECT_EQ(Decoded(saved, 90, 6), 16);
  // Only the two attribute bytes changed.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    // Offsets 31 and 37 hold attributes 0 and 6, the two that were set.
    if (i != 31 && i != 37) {
      EXPECT_EQ(saved[i], kBorvald[i]) << i;
    }
  }
}

TEST_F(CommandsTest, SetWithAKeyStoresUnderThatKey) {
  // The file's key byte is 17, under which the stored Mana would decode as 54. The old value 25 in
  // the output shows that key 40 was used for reading.
  EXPECT_EQ(Run(Set(2, {{10, 26}}, false, GivenKey(40))), (Result{0, "Mana 25 -> 26\n", ""}));
  const std::string saved = File(2, "PLAYER.DAT");
  // The new value has to be stored under key 40 too, and the other 22 attributes must still decode
  // to Mira's values.
  for (int i = 0; i < kAttributeCount; ++i) EXPECT_EQ(Decoded(saved, 40, i), i == 10 ? 26 : kMiraValues[i]) << i;
}

TEST_F(CommandsTest, RestoreTakesOnlyAWholeCharacterFromPlayerOld) {
  struct Case {
    const char* label;
    std::size_t size;  // of PLAYER.DAT and PLAYER.OLD alike
    bool restored;
  };
  // The shortest character file is 54 bytes.
  const Case cases[] = {{"53 bytes", 53, false}, {"54 bytes", 54, true}, {"no PLAYER.OLD", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::Attributes older = kSampleValues;
    older[1] = 23;
    // Size 0 stands for a missing PLAYER.OLD; PLAYER.DAT then gets 54 bytes, so it is a readable
    // file that a refusal has to leave alone.
    const std::string current = PlayerImage(c.size == 0 ? 54 : c.size, 90, 90, kSampleValues);
    const std::string former = PlayerImage(c.size, 90, 90, older);
    disk_.Find("SAVE1/PLAYER.DAT", false)->bytes = current;
    // A restore in an earlier row leaves a PLAYER.OLD behind, which the last row must not find.
    disk_.Remove("SAVE1/PLAYER.OLD");
    if (c.size != 0) disk_.AddFile("SAVE1/PLAYER.OLD", former);
    const Result result = Run(RestoreRequest{1, ""});
    if (c.restored) {
      EXPECT_EQ(result, (Result{0, c.size >= 54 ? "Dexterity 22 -> 23\n" : "", ""}));
      EXPECT_EQ(File(1, "PLAYER.DAT"), former);
      // A restore puts the replaced file in PLAYER.OLD, so the two files have changed places.
      EXPECT_EQ(File(1, "PLAYER.OLD"), current);
    } else {
      EXPECT_EQ(result, (Result{1, "",
                                "tamberlyx: position 1: PLAYER.OLD does not exist, cannot be read or is too "
                                "short to hold a character.  Nothing was restored.\n"}));
      EXPECT_EQ(File(1, "PLAYER.DAT"), current);
    }
  }
}

// The guide sends a player to restore when PLAYER.DAT is gone: only a whole
// file comes back, and a file cut short is named with both sizes.
TEST_F(CommandsTest, RestoreTakesOnlyFilesThatReadWholeAtTheirSize) {
  const std::string whole = PlayerImage(311, 90, 90, kSampleValues);
  struct Case {
    const char* label;
    bool player_file;       // PLAYER.DAT there, of 311 bytes
    bool kept;              // a kept copy of 311 bytes
    std::size_t old_size;   // of PLAYER.OLD
    std::string when;       // the kept copy asked for, "" for PLAYER.OLD
    std::size_t kept_size;  // of the kept copy as it is now
    std::string refusal;    // "" when it is restored
  };
  const std::string nothing = ".  Nothing was restored.\n";
  // The size a file must have comes from a different place in each situation. PLAYER.OLD is
  // measured against PLAYER.DAT if that exists, otherwise against the newest kept copy, and with
  // neither it is refused even at 311 bytes. A kept copy is measured against the size it had when
  // it was kept.
  const std::vector<Case> cases = {
      {"PLAYER.DAT gone, PLAYER.OLD whole", false, true, 311, "", 311, ""},
      {"PLAYER.DAT gone, PLAYER.OLD cut to 120 bytes", false, true, 120, "", 311,
       "PLAYER.OLD is 120 bytes and the newest kept copy 311: it is not a whole copy of this character file" +
           nothing},
      {"PLAYER.DAT gone and nothing kept", false, false, 311, "", 0,
       "PLAYER.OLD is 311 bytes, and with PLAYER.DAT gone no kept copy tells the size of a whole one" + nothing},
      {"PLAYER.OLD cut to 120 bytes beside PLAYER.DAT", true, true, 120, "", 311,
       "PLAYER.OLD is 120 bytes and PLAYER.DAT 311: it is not a whole copy of this character file" + nothing},
      {"a kept copy cut to 120 bytes, PLAYER.DAT gone", false, true, 311, Stamp(24), 120,
       "the kept copy is 120 bytes and it was kept at 311: it is not a whole copy of this character file" + nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Copies and player files left by the row before would change which size is compared, so each
    // row begins without them.
    for (const KeptCopy& copy : KeptCopies(disk_, 1)) disk_.Remove(copy.path);
    disk_.Remove("SAVE1/PLAYER.DAT");
    disk_.Remove("SAVE1/PLAYER.OLD");
    if (c.kept) Keep(1, whole, 24);
    // The copy is cut after Keep has stored it at 311 bytes, so its present size can differ from
    // the one it was kept at. In the row with nothing kept this loop does nothing.
    for (const KeptCopy& copy : KeptCopies(disk_, 1))
      disk_.Find(copy.path, false)->bytes = whole.substr(0, c.kept_size);
    if (c.player_file) disk_.AddFile("SAVE1/PLAYER.DAT", kBorvald);
    disk_.AddFile("SAVE1/PLAYER.OLD", whole.substr(0, c.old_size));
    const Result result = Run(RestoreRequest{1, c.when});
    if (c.refusal.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(File(1, "PLAYER.DAT"), whole);
    } else {
      EXPECT_EQ(result, (Result{1, "", "tamberlyx: position 1: " + c.refusal}));
      // A refused restore must not create a PLAYER.DAT where there was none.
      EXPECT_EQ(File(1, "PLAYER.DAT"), c.player_file ? kBorvald : "(none)");
    }
  }
}

TEST_F(CommandsTest, RestoreTakesTheOneKeptCopyATimeNames) {
  testing::Attributes values = kSampleValues;
  std::vector<std::string> kept;
  for (int day : {22, 23, 24}) {
    // Strength carries the day, so each copy can be told from the others in the output as well as
    // by its bytes.
    values[0] = static_cast<std::int16_t>(day);
    kept.push_back(PlayerImage(311, 90, 90, values));
    Keep(1, kept.back(), day);
  }
  struct Case {
    const char* label;
    std::string when;
    Result result;
    int restored;  // the day of the copy that became PLAYER.DAT, 0 for none
  };
  const std::string lists = " ('tamberlyx history 1' lists them).\n";
  // The rows run on one disk, and each successful restore sets the Strength that the next one
  // reports as the old value: 30, 23, 24, then 22. Moving a row changes those lines. The refused
  // rows come first and leave the file as it was.
  const std::vector<Case> cases = {
      {"a prefix that matches every copy",
       "2019122",
       {1, "", "tamberlyx: position 1: '2019122' matches 3 kept copies; give more of the time" + lists},
       0},
      {"no copy from then", "2001", {1, "", "tamberlyx: position 1: no kept copy is from '2001'" + lists}, 0},
      {"a day's prefix names the middle copy", "20191223", {0, "Strength 30 -> 23\n", ""}, 23},
      {"the whole time, as the file is named", Stamp(24) + ".dat", {0, "Strength 23 -> 24\n", ""}, 24},
      {"the oldest by its whole time", Stamp(22), {0, "Strength 24 -> 22\n", ""}, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = File(1, "PLAYER.DAT");
    EXPECT_EQ(Run(RestoreRequest{1, c.when}), c.result);
    // Copies were added for days 22, 23 and 24 in turn, so day 23 is kept[1].
    EXPECT_EQ(File(1, "PLAYER.DAT"), c.restored == 0 ? before : kept[c.restored - 22]);
  }
}

TEST_F(CommandsTest, HistoryListsEveryPositionAndHowEachCopyDiffers) {
  testing::Attributes older = kSampleValues;
  older[0] = 25;
  older[10] = 21;
  Keep(1, PlayerImage(311, 90, 90, older), 23);
  Keep(1, kBorvald, 24);
  // At 40 bytes this copy is too short to hold all attributes, so the history gives its size and
  // no comparison.
  Keep(2, PlayerImage(40, 1, 1, kMiraValues), 24);
  const std::string borvald =
      "Position 1: Borvald\n"
      "  " +
      Stamp(24) +
      "  311 bytes  the same as now\n"
      "  " +
      Stamp(23) + "  311 bytes  Strength 25 (now 30), Mana 21 (now 20)\n";
  // An empty request lists all four positions, the newest copy first within each, and those
  // without copies still get a line.
  EXPECT_EQ(Run(HistoryRequest{}), (Result{0,
                                           borvald + "\nPosition 2: Mira\n  " + Stamp(24) +
                                               "  40 bytes\n\nPosition 3: Short\n  no kept copies\n"
                                               "\nPosition 4\n  no kept copies\n",
                                           ""}));
  EXPECT_EQ(Run(HistoryRequest{{1}, {}}), (Result{0, borvald, ""}));
  // With no state folder there is nowhere to look for copies, which is an error and not an empty
  // list.
  disk_.state.folder.clear();
  EXPECT_EQ(Run(HistoryRequest{{1}, {}}),
            (Result{1, "", "tamberlyx: there is no history: the environment names no folder for it.\n"}));
}

TEST_F(CommandsTest, HistoryDecodesWithTheKeyChosen) {
  // A copy whose key byte (13) differs from the current file's (17) by 4,
  // its values stored under the key 40 + (13 - 17).
  testing::Attributes older = kMiraValues;
  older[3] = 9;
  // Key byte 13, values stored under 40 + (13 - 17) = 36. The gap between key byte and real key is
  // then 23 in both files.
  const std::string kept = PlayerImage(311, 13, 36, older);
  Keep(2, kept, 24);
  struct Case {
    const char* label;
    KeyChoice key;
    int current_key;
  };
  // The last number is the key expected for the current file. The first and last rows use a key
  // that is not Mira's, so the expected values there are wrong ones, but they must be wrong in the
  // same way as the command's.
  const Case cases[] = {{"the file's key byte", {}, 17},
                        {"a key given", GivenKey(40), 40},
                        {"a known value", KnownValue(0, 24), 40},
                        {"another key given", GivenKey(200), 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The kept copy's key moves with the chosen one, 4 below it: 17 gives 13, 40 gives 36 and 200
    // gives 196. The mask keeps the result within 0 to 255.
    const int kept_key = (c.current_key - 4) & 0xFF;
    std::string differences;
    for (int i = 0; i < kAttributeCount; ++i) {
      const int then = Decoded(kept, kept_key, i);
      const int now = Decoded(kMira, c.current_key, i);
      if (then == now) continue;
      // Builds the line as the history prints it, with two blanks before the first difference and
      // a comma between the others.
      differences += (differences.empty() ? "  " : ", ") + std::string(AttributeNameTable[i]) + " " +
                     std::to_string(then) + " (now " + std::to_string(now) + ")";
    }
    // Makes sure the comparison below has at least one difference to check.
    ASSERT_FALSE(differences.empty());
    EXPECT_EQ(Run(HistoryRequest{{2}, c.key}),
              (Result{0, "Position 2: Mira\n  " + Stamp(24) + "  311 bytes" + differences + "\n", ""}));
  }
  // Under the key her values were stored with, only the attribute that changed differs.
  EXPECT_EQ(Run(HistoryRequest{{2}, GivenKey(40)}).out,
            "Position 2: Mira\n  " + Stamp(24) + "  311 bytes  Attack 9 (now 8)\n");
}

}  // namespace
}  // namespace tamberlyx
