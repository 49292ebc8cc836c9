/*
 * Tests the lock file that stands for a lock on a disk which refuses real ones: who counts as a
 * holder that is gone, how the file's text survives a round trip, and what taking, checking and
 * releasing the lock do to the file. The two sweeping tests first run the operation undisturbed to
 * count its disk calls, then repeat it on a fresh in-memory disk for each call in turn, disturbing
 * just that one. The takeover tests judge the result by the bytes left under the lock file's name.
 */
#include "storage/SaveLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "storage/ShortLivedFiles.h"
#include "support/TestMachine.h"

namespace tamberlyx {
namespace {

using testing::MemoryStorage;

constexpr const char* kLockPath = "SAVE2/TAMBERLX.LCK";

long long SecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A disk without locks of its own, where the lock file stands for the lock.
void LayOut(MemoryStorage& disk) {
  disk.refuse_locks = true;
  disk.AddFolder("SAVE2");
}

// The default machine and the fixed boot are the pair these tests use for the local machine, so
// the process number and start time alone decide whether the holder still runs.
std::string HolderText(long process, long long started, const std::string& machine = "memory-disk") {
  return LockFileText({"7", {machine, "boot-1", process, started}, SecondsNow()});
}

// No entry gives nullopt, while an empty lock file gives an empty string, so a test can tell a
// removed file from a blank one.
std::optional<std::string> LockFileBytes(MemoryStorage& disk) {
  const MemoryStorage::NodePtr node = disk.Find(kLockPath, false);
  if (!node) return std::nullopt;
  return node->bytes;
}

TEST(LockFileAbandoned, OnlyAHolderKnownToBeGoneOrALockFileOldEnoughIsTakenOver) {
  testing::TestMachine machine;
  machine.running = {{100, 5000}, {200, 7000}, {300, 0}};
  const ProcessName self = machine.process;
  const long long now = 1'000'000;
  const auto found = [&](std::optional<LockHolder> holder, long long age) {
    // The third value is the file's stamp, so an age of -3600 gives 1,003,600, an hour later than
    // now.
    return LockFileFound{EntryKind::kFile, std::move(holder), now - age};
  };
  const auto holder = [](long process, long long started, const char* machine_name = "memory-disk",
                         const char* boot = "boot-1") {
    // The holder's own time is 0 throughout, so the ages in the cases come from the file's stamp
    // alone.
    return LockHolder{"7", {machine_name, boot, process, started}, 0};
  };
  struct Case {
    const char* label;
    LockFileFound found;
    bool abandoned;
  };
  // A local holder with a start time is judged by the running processes, whatever the file's age.
  // One that can't be checked is judged by age: kept at 9 minutes, given up at 11. Without a
  // holder the limit is 10 seconds, and exactly 10 already counts as abandoned.
  const Case cases[] = {
      {"a running holder that started then", found(holder(200, 7000), 3600), false},
      {"its number now runs a process started at another time", found(holder(200, 6999), 0), true},
      {"its number runs no process", found(holder(201, 7000), 0), true},
      {"of an earlier boot of this machine", found(holder(200, 7000, "memory-disk", "boot-0"), 0), true},
      {"this process's own number", found(holder(100, 5000), 0), true},
      {"a running number and no start time, 9 minutes old", found(holder(300, 0), 9 * 60), false},
      {"a running number and no start time, 11 minutes old", found(holder(300, 0), 11 * 60), true},
      {"another machine's, 9 minutes old", found(holder(200, 7000, "elsewhere"), 9 * 60), false},
      {"another machine's, 11 minutes old", found(holder(200, 7000, "elsewhere"), 11 * 60), true},
      {"another machine's, stamped an hour ahead", found(holder(200, 7000, "elsewhere"), -3600), false},
      {"no holder named, 9 seconds old", found(std::nullopt, 9), false},
      {"no holder named, 10 seconds old", found(std::nullopt, 10), true},
      {"no holder named, stamped an hour ahead", found(std::nullopt, -3600), false},
      {"a folder, however old", {EntryKind::kFolder, std::nullopt, now - 86400}, false},
      {"a link, however old", {EntryKind::kOther, std::nullopt, now - 86400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LockFileAbandoned(machine, c.found, self, now), c.abandoned);
  }
}

TEST(LockFileText, ReadsBackWhatItWritesAndTheTextOfEarlierReleases) {
  const LockHolder holder{"42", {"deck", "b-1", 4242, 987654}, 1700000000};
  const std::optional<LockHolder> read = ReadLockFileText(LockFileText(holder));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->process.process, 4242);
  EXPECT_EQ(read->process.started, 987654);
  EXPECT_EQ(read->process.machine, "deck");
  EXPECT_EQ(read->since, 1700000000);
  // The earlier form has no start time; it reads as 0, which the cases above treat as unknown.
  const std::optional<LockHolder> earlier =
      ReadLockFileText("Tamberlyx-save 42 process 17 boot b-1 machine deck since 5\n");
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->process.process, 17);
  EXPECT_EQ(earlier->process.started, 0);
  // The last text lacks only the closing newline of the one accepted above: without it a reader
  // couldn't tell whether the final number was cut short.
  for (const char* cut :
       {"", "Tamberlyx-save 42 process 17", "Tamberlyx-save 42 process 17 boot b-1 machine deck since 5"}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(ReadLockFileText(cut));
  }
}

// Another save puts its own lock file in place at every instant of a
// takeover of a dead save's: it is never the one removed.
TEST(SaveLockTakeover, ALockFileAnotherSavePutsInPlaceMeanwhileIsNeverRemoved) {
  const std::string dead = HolderText(999, 1);
  const std::string live = HolderText(200, 7000);
  int calls = 0;
  {
    MemoryStorage disk;
    LayOut(disk);
    disk.AddFile(kLockPath, dead);
    SaveLock lock(disk, disk.machine, "SAVE2");
    // Counted from after the constructor, so that only the calls of the takeover itself are swept
    // below.
    const int before = disk.calls;
    ASSERT_EQ(lock.RemoveAbandoned(kLockPath).outcome, LockOutcome::kDone);
    calls = disk.calls - before;
  }
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE("another save's lock file in place before call " + std::to_string(at));
    MemoryStorage disk;
    LayOut(disk);
    disk.machine.running[200] = 7000;
    disk.AddFile(kLockPath, dead);
    SaveLock lock(disk, disk.machine, "SAVE2");
    const int first = disk.calls + 1;
    disk.before_call = [&](int call) {
      // With 4 calls made before the takeover, first is 5, and an at of 3 picks call 7.
      if (call != first + at - 1) return;
      // Made anew where the dead one was set aside, or put over it where it still stands.
      const MemoryStorage::NodePtr there = disk.Find(kLockPath, false);
      if (there) {
        there->bytes = live;
      } else {
        disk.AddFile(kLockPath, live);
      }
    };
    const LockOutcome removed = lock.RemoveAbandoned(kLockPath).outcome;
    disk.before_call = nullptr;
    // Either answer is right, depending on whether the live file arrived before or after the dead
    // one went; what may not vary is the file left behind.
    EXPECT_TRUE(removed == LockOutcome::kDone || removed == LockOutcome::kHeld) << static_cast<int>(removed);
    EXPECT_EQ(LockFileBytes(disk), live);
  }
}

TEST(SaveLockTakeover, AFailingCallWhileTakingTheLockLeavesNoLockFileNorFileOfItsOwn) {
  int calls = 0;
  {
    MemoryStorage disk;
    LayOut(disk);
    SaveLock lock(disk, disk.machine, "SAVE2");
    ASSERT_TRUE(lock.Take(std::chrono::milliseconds(0)).Done());
    calls = disk.calls;
  }
  for (int fail_at = 1; fail_at <= calls; ++fail_at) {
    SCOPED_TRACE("call " + std::to_string(fail_at) + " fails");
    MemoryStorage disk;
    LayOut(disk);
    disk.fail_at = fail_at;
    SaveLock lock(disk, disk.machine, "SAVE2");
    const LockResult taken = lock.Take(std::chrono::milliseconds(0));
    disk.fail_at = 0;
    EXPECT_EQ(disk.OpenCount(), 0u);
    if (taken.Done()) {
      // Only a failure the lock can do without: it is whole and this save's own.
      EXPECT_TRUE(ReadLockFileText(LockFileBytes(disk).value_or("")));
      EXPECT_TRUE(lock.Check().Done());
    } else {
      EXPECT_EQ(taken.outcome, LockOutcome::kDiskFailed);
      EXPECT_LT(taken.error, 0);
      EXPECT_EQ(LockFileBytes(disk), std::nullopt);
    }
    // Runs after failed attempts too: Release has to clear up a lock that was taken and do no harm
    // where none was.
    lock.Release();
    for (const auto& [name, node] : disk.Find("SAVE2", false)->entries) EXPECT_FALSE(IsShortLivedName(name)) << name;
    EXPECT_EQ(LockFileBytes(disk), std::nullopt);
  }
}

TEST(SaveLockTakeover, ALockFileTakenOverIsSeenAndLeftToItsNewHolder) {
  MemoryStorage disk;
  LayOut(disk);
  SaveLock lock(disk, disk.machine, "SAVE2");
  ASSERT_TRUE(lock.Take(std::chrono::milliseconds(0)).Done());
  const std::string other = HolderText(200, 7000);
  // The bytes change inside the file that Take made, so Check can notice it only by reading the
  // contents.
  disk.Find(kLockPath, false)->bytes = other;
  EXPECT_EQ(lock.Check().outcome, LockOutcome::kTakenOver);
  ASSERT_TRUE(lock.Found());
  ASSERT_TRUE(lock.Found()->holder);
  EXPECT_EQ(lock.Found()->holder->process.process, 200);
  lock.Release();
  EXPECT_EQ(LockFileBytes(disk), other);
}

TEST(SaveLockTakeover, ALiveHolderKeepsItsLockFileAndIsNamed) {
  MemoryStorage disk;
  LayOut(disk);
  disk.machine.running[200] = 7000;
  const std::string live = HolderText(200, 7000);
  disk.AddFile(kLockPath, live);
  SaveLock lock(disk, disk.machine, "SAVE2");
  EXPECT_EQ(lock.Take(std::chrono::milliseconds(0)).outcome, LockOutcome::kHeld);
  ASSERT_TRUE(lock.Found() && lock.Found()->holder);
  EXPECT_EQ(lock.Found()->holder->process.process, 200);
  // This lock was never obtained, so Release must leave the other holder's file alone.
  lock.Release();
  EXPECT_EQ(LockFileBytes(disk), live);
}

}  // namespace
}  // namespace tamberlyx
