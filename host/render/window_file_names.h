/* window_file_names.h - the file each window of a panel is drawn to, named
 * by its title, and never the same file for two windows. */
#ifndef GAUGE_HOST_WINDOW_FILE_NAMES_H
#define GAUGE_HOST_WINDOW_FILE_NAMES_H

#include <string>
#include <vector>

#include "panel_file.h"

/* One name a window, in the file's order, without an extension: the title's
 * letters, digits, spaces, dots, dashes and underscores, anything else (a
 * path separator above all) and a leading dot turned into an underscore.
 * Titles that come out the same, even only in case (which many file systems
 * do not tell apart), each get their section's name added in parentheses,
 * "a_b (Window01)": a title's own name never holds a parenthesis, so these
 * cannot meet another window's name. */
std::vector<std::string> WindowFileNames(const PanelFile &file);

#endif
