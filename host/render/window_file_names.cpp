/* window_file_names.cpp - titles to distinct file names. */
#include "window_file_names.h"

#include <cctype>
#include <cstdio>
#include <map>

namespace {

// Each byte is kept when it is a letter, digit, space, dash, underscore or a dot after the first
// kept character; any other byte becomes '_'. For example "../x" gives "_._x", and an empty title
// gives "window".
std::string TitleFileName(const std::string &title) {
  std::string name;
  for (unsigned char c : title)
    name +=
        std::isalnum(c) || c == ' ' || c == '-' || c == '_' || (c == '.' && !name.empty()) ? static_cast<char>(c) : '_';
  return name.empty() ? "window" : name;
}

std::string Folded(const std::string &name) {
  std::string folded;
  for (unsigned char c : name) folded += static_cast<char>(std::tolower(c));
  return folded;
}

}  // namespace

// Two passes: the first counts each name in lower case, and the second appends " (WindowNN)" from
// the window's number to every name whose folded form occurs twice or more. For example "Radio"
// (1) and "RADIO" (2) become "Radio (Window01)" and "RADIO (Window02)".
std::vector<std::string> WindowFileNames(const PanelFile &file) {
  std::vector<std::string> names;
  std::map<std::string, int> uses;
  for (const PanelWindow &window : file.windows) {
    names.push_back(TitleFileName(window.title));
    ++uses[Folded(names.back())];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (uses[Folded(names[i])] < 2) continue;
    char section[24];
    std::snprintf(section, sizeof section, " (Window%02d)", file.windows[i].number);
    names[i] += section;
  }
  return names;
}
