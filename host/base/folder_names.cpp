/* folder_names.cpp - names found in a folder without regard to case. */
#include "folder_names.h"

#include <algorithm>
#include <filesystem>

#include "nearest_name.h"

namespace fs = std::filesystem;

// Only 'A' to 'Z' change; other bytes, UTF-8 letters among them, stay as they are, so those names
// differ even where their case alone differs.
std::string LowerAscii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

FolderName FindInFolder(const std::string &folder, const std::string &name,
                        std::string (*nearFrom)(const std::string &entry)) {
  FolderName found;
  std::error_code ec;
  // An empty folder means the current directory; one that cannot be listed answers kNoFolder with
  // every other field empty.
  fs::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) {
    found.kind = FolderName::kNoFolder;
    return found;
  }
  const std::string wanted = LowerAscii(name);
  std::vector<std::string> same, offered;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A failed step ends the listing, and the answer is judged on the entries gathered so far.
    if (ec) break;
    const std::string entry = it->path().filename().string();
    if (LowerAscii(entry) == wanted) same.push_back(entry);
    // An entry nearFrom turns to "" is left out of the suggestions but still counts for the case
    // match above.
    const std::string said = nearFrom ? nearFrom(entry) : entry;
    if (!said.empty()) offered.push_back(said);
  }
  // Sorting makes `both`, and the suggestion among equally close names, independent of the order
  // the directory lists.
  std::sort(same.begin(), same.end());
  if (same.size() > 1) {
    found.kind = FolderName::kTwo;
    found.both = same;
  } else if (same.size() == 1) {
    // kSame needs the exact bytes; any case difference gives kOtherCase with the disk's spelling.
    found.kind = same[0] == name ? FolderName::kSame : FolderName::kOtherCase;
    found.onDisk = same[0];
  } else {
    // Compared small, said as on disk: a slip and a case apart at once.
    std::sort(offered.begin(), offered.end());
    std::vector<std::string> lowered;
    for (const std::string &o : offered) lowered.push_back(LowerAscii(o));
    // The typed name goes through nearFrom too, so it is compared in the same form as the offers;
    // if nearFrom rejects it, it is used as written.
    const std::string typed = nearFrom && !nearFrom(name).empty() ? nearFrom(name) : name;
    const std::string near = NearestName(LowerAscii(typed), lowered);
    // `lowered` keeps the order of `offered`, so the matching index gives back the suggestion with
    // its case as on disk.
    for (size_t i = 0; i < lowered.size() && !near.empty(); ++i)
      if (lowered[i] == near) {
        found.near = offered[i];
        break;
      }
  }
  return found;
}

std::string TwoFilesMessage(const FolderName &found) {
  std::string names;
  for (size_t i = 0; i < found.both.size(); ++i)
    names += (i == 0 ? "" : i + 1 == found.both.size() ? " and " : ", ") + found.both[i];
  return "files that differ only in case, " + names +
         ", are one name to the simulator, which takes either; rename or remove all but one";
}
