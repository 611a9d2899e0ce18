/* nearest_name.h - "did you mean": the known name closest to a mistyped one,
 * for the command line's commands and options, the scripts' verbs and the
 * panel files' keys. */
#ifndef GAUGE_HOST_NEAREST_NAME_H
#define GAUGE_HOST_NEAREST_NAME_H

#include <algorithm>
#include <string>
#include <vector>

/* Edits (insert, delete, change, swap two neighbours) between a and b. */
inline size_t EditDistance(const std::string &a, const std::string &b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

/* The closest of `known` to `typed`, or "" when none is close enough to be
 * what was meant (at most a third of its letters wrong, and at least one
 * right). Long typed words are not compared: nobody mistypes 40 letters. */
inline std::string NearestName(const std::string &typed, const std::vector<std::string> &known) {
  if (typed.empty() || typed.size() > 40) return "";
  std::string best;
  size_t bestDistance = 0;
  for (const std::string &name : known) {
    size_t distance = EditDistance(typed, name);
    size_t allowed = std::max<size_t>(1, std::max(typed.size(), name.size()) / 3);
    if (distance <= allowed && distance < std::max(typed.size(), name.size()) &&
        (best.empty() || distance < bestDistance)) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

#endif
