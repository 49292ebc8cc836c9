#include "storage/GameSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "console/QuotedText.h"
#include "storage/GameFolder.h"
#include "storage/LastGameFolder.h"
#include "storage/NameLookup.h"
#include "storage/SavePaths.h"
#include "storage/SteamLibraries.h"
#include "storage/WholeFile.h"

namespace tamberlyx {

namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// An empty `start` fits every name, which is how callers ask for all folders; "program files
// (x86)" fits "Program Files".
bool BeginsWith(const std::string& name, const std::string& start) {
  return name.size() >= start.size() && SameIgnoringCase(name.substr(0, start.size()), start);
}

// One search: what it listed and judged, and what it found.
class Searcher {
 public:
  explicit Searcher(FileSystem& files) : files_(files) {}

  // Judges `folder`; when it is no game's and `below`, its folders too.
  void Consider(const std::string& folder, bool below) {
    if (Full()) return;
    Identity identity;
    const std::vector<FolderEntry>* entries = List(folder, identity);
    // The null test must come first: List can fail before it fills `identity`, and a folder that
    // gave no listing is left unmarked.
    if (entries == nullptr || !judged_.insert(identity).second) return;
    if (HoldsSaveFolders(*entries)) {
      found_.push_back(folder);
      // A game's own folders are not searched for further games.
      return;
    }
    if (!below) return;
    // Passing false ends the descent here: of games/a/b, ConsiderEach on games judges a and a/b,
    // but nothing inside a/b.
    for (const std::string& child : FoldersIn(folder, *entries, "")) Consider(child, false);
  }

  // Judges each folder of `folder`, and the folders of each.
  void ConsiderEach(const std::string& folder) {
    if (Full()) return;
    for (const std::string& child : FoldersIn(folder, "")) Consider(child, true);
  }

  // The games of a wine prefix's drive_c: GOG Games/*, Program Files*/GOG*/*.
  void LookInPrefix(const std::string& prefix) {
    if (Full()) return;
    // Where names differ by case, more than one folder can fit even a whole name, so each of these
    // steps is a loop.
    for (const std::string& drive : FoldersIn(prefix, "drive_c", true)) {
      for (const std::string& games : FoldersIn(drive, "GOG Games", true)) ConsiderEach(games);
      // Matched by its beginning, so that "Program Files (x86)" is looked into as well.
      for (const std::string& programs : FoldersIn(drive, "Program Files")) {
        for (const std::string& store : FoldersIn(programs, "GOG")) ConsiderEach(store);
      }
    }
  }

  // The games of each wine prefix in `folder`.
  void LookInPrefixes(const std::string& folder) {
    for (const std::string& prefix : FoldersIn(folder, "")) {
      if (Full()) return;
      LookInPrefix(prefix);
    }
  }

  // The games of Steam's libraries: Steam's own folder and those its
  // libraryfolders.vdf names, each one's steamapps/common/*, then the wine
  // prefixes Proton made for games added to Steam (steamapps/compatdata/*/pfx).
  void LookInSteam(const std::string& steam) {
    if (Full()) return;
    std::vector<std::string> libraries = {steam};
    for (const std::string& apps : FoldersIn(steam, "steamapps", true)) {
      const FileContents vdf = ReadFileAt(files_, JoinPathAsSpelt(apps, "libraryfolders.vdf"), kMostSteamFileBytes);
      for (std::string& library : SteamLibraryFolders(vdf.bytes)) libraries.push_back(std::move(library));
    }
    for (const std::string& library : libraries) {
      for (const std::string& apps : FoldersIn(library, "steamapps", true)) {
        for (const std::string& common : FoldersIn(apps, "common", true)) ConsiderEach(common);
      }
    }
    for (const std::string& library : libraries) {
      for (const std::string& apps : FoldersIn(library, "steamapps", true)) {
        for (const std::string& data : FoldersIn(apps, "compatdata", true)) {
          for (const std::string& game : FoldersIn(data, "")) {
            for (const std::string& prefix : FoldersIn(game, "pfx", true)) LookInPrefix(prefix);
          }
        }
      }
    }
  }

  // Judges the last game folder used, `folder`; notes whether it is gone.
  void ConsiderLast(const std::string& folder) {
    FileStatus status;
    last_gone_ = files_.StatusOf(folder, true, status) == -ENOENT;
    if (!last_gone_) Consider(folder, false);
  }

  bool LastGone() const { return last_gone_; }

  bool Full() const { return found_.size() >= kMostGamesFound || judged_names_ >= kMostNamesJudged; }

  // Empties the searcher's result, which Full() counts, so call it once, after the last place.
  std::vector<std::string> TakeFound() { return std::move(found_); }

  // Counts in `answers` each answer of the disk from now on (nullptr: none),
  // for a thread that waits to tell a slow place from one that hangs.
  void CountAnswersIn(std::atomic<std::size_t>* answers) { answers_ = answers; }

 private:
  // The listing of `folder`, in byte order, and which folder it is; nullptr
  // when it is no folder, cannot be listed, or the bound is reached.
  const std::vector<FolderEntry>* List(const std::string& folder, Identity& identity) {
    FileStatus status;
    const int looked = files_.StatusOf(folder, true, status);
    Answered();
    if (looked != 0 || status.kind != EntryKind::kFolder) return nullptr;
    identity = {status.volume, status.index};
    if (const auto known = listings_.find(identity); known != listings_.end()) return &known->second;
    if (listed_ >= kMostFoldersListed) return nullptr;
    ++listed_;
    std::vector<FolderEntry> entries;
    const int error = files_.ReadFolder(folder, entries);
    Answered();
    if (error != 0) return nullptr;
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return &listings_.emplace(identity, std::move(entries)).first->second;
  }

  // The folders of `folder` whose names begin with `start` (all of the name
  // when `whole`), in any case, in byte order, as far as the bound on names judged lets.
  std::vector<std::string> FoldersIn(const std::string& folder, const std::string& start, bool whole = false) {
    Identity identity;
    const std::vector<FolderEntry>* entries = List(folder, identity);
    if (entries == nullptr) return {};
    return FoldersIn(folder, *entries, start, whole);
  }

  std::vector<std::string> FoldersIn(const std::string& folder, const std::vector<FolderEntry>& entries,
                                     const std::string& start, bool whole = false) {
    std::vector<std::string> folders;
    for (const FolderEntry& entry : entries) {
      if (judged_names_ >= kMostNamesJudged) break;
      ++judged_names_;
      if (entry.kind != EntryKind::kFolder) continue;
      if (whole ? SameIgnoringCase(entry.name, start) : BeginsWith(entry.name, start)) {
        folders.push_back(JoinPathAsSpelt(folder, entry.name));
      }
    }
    return folders;
  }

  void Answered() {
    if (answers_ != nullptr) answers_->fetch_add(1, std::memory_order_relaxed);
  }

  FileSystem& files_;
  std::atomic<std::size_t>* answers_ = nullptr;
  std::map<Identity, std::vector<FolderEntry>> listings_;
  std::set<Identity> judged_;
  std::size_t listed_ = 0;
  std::size_t judged_names_ = 0;
  bool last_gone_ = false;
  std::vector<std::string> found_;
};

// The refusal's line for `place`.
std::string LookedLine(const SearchPlace& place) {
  std::string shown = ShowText(place.shown);
  switch (place.kind) {
    case PlaceKind::kGameFolder: return shown;
    case PlaceKind::kGameFolders: return "the folders in " + shown;
    case PlaceKind::kSteam: return "the libraries of Steam in " + shown;
    case PlaceKind::kWinePrefix: return "the wine prefix " + shown;
    case PlaceKind::kWinePrefixes: return "the wine prefixes in " + shown;
  }
  return shown;
}

// Only kGameFolder judges the named folder itself; the other kinds start from the folders inside
// it.
void LookIn(Searcher& searcher, const SearchPlace& place) {
  for (const std::string& folder : place.folders) {
    if (searcher.Full()) return;
    switch (place.kind) {
      case PlaceKind::kGameFolder: searcher.Consider(folder, true); break;
      case PlaceKind::kGameFolders: searcher.ConsiderEach(folder); break;
      case PlaceKind::kSteam: searcher.LookInSteam(folder); break;
      case PlaceKind::kWinePrefix: searcher.LookInPrefix(folder); break;
      case PlaceKind::kWinePrefixes: searcher.LookInPrefixes(folder); break;
    }
  }
}

// One step of a search: the last game folder used, or one place.
struct SearchStep {
  std::string last;  // the step of the last game folder used, when `place` is null
  const SearchPlace* place = nullptr;
};

void TakeStep(Searcher& searcher, const SearchStep& step) {
  if (step.place != nullptr) {
    LookIn(searcher, *step.place);
  } else if (!step.last.empty()) {
    searcher.ConsiderLast(step.last);
  }
}

// What a thread that takes the steps of a search shares with the thread
// that waits for it: the search as it stood after the last step done.
struct SearchProgress {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Searcher> after;  // the search after `done` steps
  std::size_t done = 0;
  std::atomic<std::size_t> answers{0};  // the disk's answers so far: a place that answers is no hanging one
  bool left = false;                    // the waiting thread has gone on without this one
};

// Takes `steps` from `first` on, from the search `searcher`, telling
// `progress` after each step, until the waiting thread has left it.
void TakeSteps(const std::shared_ptr<SearchProgress>& progress,
               const std::shared_ptr<const std::vector<SearchStep>>& steps, std::size_t first, Searcher searcher) {
  searcher.CountAnswersIn(&progress->answers);
  for (std::size_t at = first; at < steps->size(); ++at) {
    TakeStep(searcher, (*steps)[at]);
    const std::lock_guard<std::mutex> hold(progress->mutex);
    if (progress->left) return;
    progress->after.emplace(searcher);
    progress->after->CountAnswersIn(nullptr);
    progress->done = at + 1 - first;
    progress->changed.notify_all();
  }
}

}  // namespace

GameSearch SearchForGame(const Storage& storage, std::vector<SearchPlace> places) {
  FileSystem& files = storage.files;
  GameSearch search;
  const std::string last = LastGameFolder(storage);
  std::stable_sort(places.begin(), places.end(),
                   [](const SearchPlace& a, const SearchPlace& b) { return a.kind < b.kind; });
  auto steps = std::make_shared<std::vector<SearchStep>>();
  steps->push_back({last, nullptr});
  search.looked.push_back("the last game folder used: " + (last.empty() ? std::string("none yet") : QuoteName(last)));
  // The places outlive this call in a thread left behind.
  auto kept_places = std::make_shared<std::vector<SearchPlace>>(std::move(places));
  for (const SearchPlace& place : *kept_places) {
    steps->push_back({"", &place});
    search.looked.push_back(LookedLine(place));
  }
  const std::shared_ptr<const std::vector<SearchStep>> shared_steps(steps, steps.get());
  std::optional<Searcher> searcher(std::in_place, files);
  std::size_t next = 0;
  while (next < steps->size()) {
    auto progress = std::make_shared<SearchProgress>();
    // A disk that does not answer holds up its thread, never this one.
    try {
      std::thread([progress, shared_steps, next, from = *searcher, kept_places] {
        TakeSteps(progress, shared_steps, next, from);
      }).detach();
    } catch (const std::exception&) {
      // A system that gives the program no thread (a build for the browser
      // without them; a std::system_error, which the Windows program throws
      // as an exception of its own): the steps are taken here.
      for (; next < steps->size(); ++next) TakeStep(*searcher, (*steps)[next]);
      break;
    }
    std::unique_lock<std::mutex> hold(progress->mutex);
    for (;;) {
      const std::size_t before = progress->done;
      const std::size_t answered = progress->answers.load(std::memory_order_relaxed);
      const bool moved = progress->changed.wait_for(hold, std::chrono::seconds(kPlaceSeconds), [&] {
        return progress->done != before || progress->done == steps->size() - next;
      });
      // A place that is slow but answers (a large library on a busy disk) is waited for.
      if (!moved && progress->answers.load(std::memory_order_relaxed) != answered) continue;
      if (progress->after) searcher.emplace(*progress->after);
      if (progress->done == steps->size() - next) {
        next = steps->size();
        break;
      }
      if (!moved) {
        // The step after the last one done stands still: it is left behind.
        const std::size_t stuck = next + progress->done;
        search.looked[stuck] += " (not answering; left behind)";
        progress->left = true;
        next = stuck + 1;
        break;
      }
    }
  }
  if (searcher->LastGone()) search.looked.front() += ", which is gone";
  search.found = searcher->TakeFound();
  search.last_used_found = !last.empty() && !search.found.empty() && search.found.front() == last;
  if (search.last_used_found) search.last_used = last;
  return search;
}

}  // namespace tamberlyx
