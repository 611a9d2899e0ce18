/* simulator_tree.cpp - a panel file's modules found in the simulator's
 * Gauges folder. */
#include "simulator_tree.h"

#include <filesystem>

#include "folder_names.h"

namespace fs = std::filesystem;

ModulesFolder ModulesForPanel(const std::string &panelPath, const ModulesFolder &named) {
  // A chosen folder wins before any file-system look-up.
  if (named.chosen) return named;
  std::error_code ec;
  // A relative path resolves against the current directory, so the parent walk sees real folder
  // names; a failure keeps `named`.
  fs::path file = fs::absolute(panelPath, ec);
  if (ec) return named;
  const fs::path panelFolder = file.parent_path();
  const fs::path aircraftFolder = panelFolder.parent_path();
  const fs::path aircraftList = aircraftFolder.parent_path();
  // The aircraft folder between may have any name: /sim/Aircraft/Cub/PANEL/panel.cfg passes,
  // giving /sim as the simulator.
  if (LowerAscii(panelFolder.filename().string()) != "panel" ||
      LowerAscii(aircraftList.filename().string()) != "aircraft")
    return named;
  const fs::path simulator = aircraftList.parent_path();
  const FolderName gauges = FindInFolder(simulator.string(), "Gauges");
  // Any other match kind counts as no Gauges folder.
  if (gauges.kind != FolderName::kSame && gauges.kind != FolderName::kOtherCase) return named;
  const fs::path folder = simulator / gauges.onDisk;
  if (!fs::is_directory(folder, ec)) return named;
  // The message names each folder as spelled on disk.
  return ModulesFolder{folder.string(),
                       "the simulator's " + gauges.onDisk + " folder, as the panel file lies in its " +
                           aircraftList.filename().string() + "/" + aircraftFolder.filename().string() + "/" +
                           panelFolder.filename().string() + " folder and no --modules or GAUGEHOST_MODULES names another",
                       false};
}
