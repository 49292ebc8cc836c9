#include "storage/GameSearch.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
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
    if (entries == nullptr || !judged_.insert(identity).second) return;
    if (HoldsSaveFolders(*entries)) {
      found_.push_back(folder);
      return;
    }
    if (!below) return;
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
    for (const std::string& drive : FoldersIn(prefix, "drive_c", true)) {
      for (const std::string& games : FoldersIn(drive, "GOG Games", true)) ConsiderEach(games);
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

  bool Full() const { return found_.size() >= kMostGamesFound || judged_names_ >= kMostNamesJudged; }

  std::vector<std::string> TakeFound() { return std::move(found_); }

 private:
  // The listing of `folder`, in byte order, and which folder it is; nullptr
  // when it is no folder, cannot be listed, or the bound is reached.
  const std::vector<FolderEntry>* List(const std::string& folder, Identity& identity) {
    FileStatus status;
    if (files_.StatusOf(folder, true, status) != 0 || status.kind != EntryKind::kFolder) return nullptr;
    identity = {status.volume, status.index};
    if (const auto known = listings_.find(identity); known != listings_.end()) return &known->second;
    if (listed_ >= kMostFoldersListed) return nullptr;
    ++listed_;
    std::optional<std::vector<FolderEntry>> entries = files_.ListFolder(folder);
    if (!entries) return nullptr;
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return &listings_.emplace(identity, std::move(*entries)).first->second;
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

  FileSystem& files_;
  std::map<Identity, std::vector<FolderEntry>> listings_;
  std::set<Identity> judged_;
  std::size_t listed_ = 0;
  std::size_t judged_names_ = 0;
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

}  // namespace

GameSearch SearchForGame(const Storage& storage, std::vector<SearchPlace> places) {
  FileSystem& files = storage.files;
  GameSearch search;
  Searcher searcher(files);
  const std::string last = LastGameFolder(storage);
  search.looked.push_back("the last game folder used: " + (last.empty() ? std::string("none yet") : QuoteName(last)));
  if (!last.empty()) {
    searcher.Consider(last, false);
  }
  std::stable_sort(places.begin(), places.end(),
                   [](const SearchPlace& a, const SearchPlace& b) { return a.kind < b.kind; });
  for (const SearchPlace& place : places) {
    search.looked.push_back(LookedLine(place));
    LookIn(searcher, place);
  }
  search.found = searcher.TakeFound();
  search.last_used_found = !last.empty() && !search.found.empty() && search.found.front() == last;
  return search;
}

}  // namespace tamberlyx
