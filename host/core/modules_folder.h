/* modules_folder.h - where bare module names are found when the caller gives
 * no folder: the environment's GAUGEHOST_MODULES, read here and nowhere
 * else. */
#ifndef GAUGE_HOST_MODULES_FOLDER_H
#define GAUGE_HOST_MODULES_FOLDER_H

#include <string>

/* `given` when it is not empty, else $GAUGEHOST_MODULES, else empty. */
std::string ModulesFolder(const std::string &given);

#endif
