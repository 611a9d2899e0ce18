/* folder_names.h - a name a panel file gives (a background, a module, a
 * folder of the simulator's tree) found in a folder as the simulator's file
 * system finds it: without regard to case. Panels written on Windows rely on
 * that (`file=Main_Panel.BMP` for main_panel.bmp); here the case on disk
 * is told, so that a designer can make them the same, and two files that
 * differ only in case are a mistake, since the simulator would take either.
 * Only ASCII letters are compared without case.
 */
#ifndef GAUGE_HOST_FOLDER_NAMES_H
#define GAUGE_HOST_FOLDER_NAMES_H

#include <string>
#include <vector>

struct FolderName {
  enum Kind {
    kSame,       // `name` is there as written
    kOtherCase,  // one entry, `onDisk`, differs from it in case only
    kTwo,        // several entries differ only in case: `both` names them
    kMissing,    // none: `near` is the closest entry, or empty
    kNoFolder,   // the folder cannot be listed
  };
  Kind kind = kMissing;
  std::string onDisk;             // the entry to use (kSame, kOtherCase)
  std::vector<std::string> both;  // kTwo, sorted
  std::string near;               // kMissing: did you mean
};

/* Looks for `name` among the entries of `folder` (files and folders alike).
 * `nearFrom`, when given, limits the did-you-mean to entries it accepts and
 * says them as it returns them (a module's file "Vantor.fuel.so" as
 * "Vantor.fuel"). */
FolderName FindInFolder(const std::string &folder, const std::string &name,
                        std::string (*nearFrom)(const std::string &entry) = nullptr);

/* The ASCII letters of `text` made small. */
std::string LowerAscii(std::string text);

/* "two files differ only in case, A and B: the simulator takes either;
 * rename one" for a kTwo answer. */
std::string TwoFilesMessage(const FolderName &found);

#endif
