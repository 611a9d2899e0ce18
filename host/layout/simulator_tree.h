/* simulator_tree.h - the simulator's own folders around a panel file. An
 * aircraft's panel lies in <simulator>/Aircraft/<aircraft>/Panel/panel.cfg
 * and the gauge modules every aircraft shares in <simulator>/Gauges/; the
 * folder names are matched without regard to case, as the simulator's file
 * system does. A panel file found there takes its modules from there, unless
 * the user named a folder (--modules, GAUGEHOST_MODULES), which always wins.
 */
#ifndef GAUGE_HOST_SIMULATOR_TREE_H
#define GAUGE_HOST_SIMULATOR_TREE_H

#include <string>

#include "modules_folder.h"

/* The folder the gauge lines of the panel file at `panelPath` are looked
 * up in: `named` when the user chose it, or when the file lies in no
 * simulator's tree or that tree has no Gauges folder; else that Gauges
 * folder, its source saying why. */
ModulesFolder ModulesForPanel(const std::string &panelPath, const ModulesFolder &named);

#endif
