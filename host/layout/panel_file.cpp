/* panel_file.cpp - the panel description reader: lines to sections to a
 * PanelFile, checking every value as it comes. */
#include "panel_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "nearest_name.h"
#include "scale_map.h"
#include "text_file.h"

namespace {

// Only ASCII letters are lowered; other bytes, including those of UTF-8 text, pass unchanged.
std::string Lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Only spaces and tabs are trimmed; other characters stay part of the value.
std::string Trim(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

/* A value is quoted whole up to kPanelMaxQuoted characters, so that the
 * mistake in it shows however far along the line it is; only a longer one
 * (no real line is) is cut, so that one bad line cannot flood the report. */
std::string Quote(const std::string &text) {
  if (text.size() <= kPanelMaxQuoted) return "'" + text + "'";
  return "'" + text.substr(0, kPanelMaxQuoted) + "...'";
}

/* A whole decimal number in lo..hi; anything else (empty, NaN, 1e3, 1.5,
 * too many digits) is refused without overflowing. */
bool ParseWhole(const std::string &text, int64_t lo, int64_t hi, int64_t *value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // An empty text, or a lone sign, is refused.
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Stopping at 2^40 keeps magnitude * 10 far from int64_t overflow, whatever the number of
    // digits.
    if (magnitude > (int64_t{1} << 40)) return false;  // far past any range used here
  }
  const int64_t result = negative ? -magnitude : magnitude;
  if (result < lo || result > hi) return false;
  *value = result;
  return true;
}

/* "window07" with prefix "window" gives 7; other names give -1, and a number
 * outside 0..99 gives -2 so that the caller can say so. */
int NumberedName(const std::string &lowerName, const std::string &prefix) {
  // The name must be longer than the prefix, so "window" alone is -1, not a number.
  if (lowerName.size() <= prefix.size() || lowerName.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string digits = lowerName.substr(prefix.size());
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  int64_t number = 0;
  // More than two digits is out of range even when the value is small: "gauge007" gives -2, while
  // "gauge7" and "gauge07" both give 7.
  if (digits.size() > 2 || !ParseWhole(digits, 0, kPanelMaxNumber, &number)) return -2;
  return static_cast<int>(number);
}

// Always at least one field: "" gives one empty field, "a,,b" three with an empty middle one, and
// a trailing comma an empty last one.
std::vector<std::string> SplitCommas(const std::string &text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

/* Why a file name given by a panel file may not be used, or empty when it
 * names a file in the panel's own folder. */
std::string UnsafeFileName(const std::string &name) {
  if (name.size() > kPanelMaxNameLength) return "is longer than " + std::to_string(kPanelMaxNameLength) + " characters";
  if (name[0] == '/' || name[0] == '\\') return "is an absolute path";
  if (name.size() >= 2 && name[1] == ':') return "names a drive";
  size_t start = 0;
  for (;;) {
    // Each part between '/' or '\' is checked, so "a/../b" is said to have a '..' part rather than
    // only a separator.
    const size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return "has a '..' part";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Any separator is refused, so even a file in a subfolder of the panel's folder is refused.
  if (name.find_first_of("/\\") != std::string::npos) return "has a path separator";
  if (name == ".") return "is not a file name";
  if (name.find(':') != std::string::npos) return "has a ':'";
  return "";
}

struct Key {
  std::string lower;
  int line;
};

// One Reader reads one file: its maps and lists fill line by line and Read moves the result out at
// the end.
class Reader {
 public:
  Reader(const std::string &name, std::vector<std::string> *notes) : name_(name), notes_(notes) {}

  bool Read(const std::string &text, PanelFile *out) {
    if (text.size() > kPanelMaxFileBytes) {
      Fail(0, "larger than " + std::to_string(kPanelMaxFileBytes) + " bytes");
      error = errors_.front().second;
      return false;
    }
    if (const char *encoding = ForeignEncoding(text)) {
      Fail(1, std::string("this panel file is ") + encoding + "; save it as UTF-8");
      error = errors_.front().second;
      return false;
    }
    // Every line is read whatever an earlier one did wrong, so that one run
    // lists every mistake; a line stops at its own first one.
    int line = 0;
    for (const std::string &raw : TextLines(text)) {
      // Kept so that Gauge can find columns in the line as written, before trimming and comment
      // removal.
      raw_ = raw;
      Line(raw, ++line);
    }
    // The last window has no following header to close it, so it is closed here.
    FinishWindow();
    // Each matched title is erased, so what remains afterwards is titles for windows the file
    // never defined.
    for (PanelWindow &window : windows_) {
      auto title = titles_.find(window.number);
      if (title != titles_.end()) {
        window.title = title->second.first;
        titles_.erase(title);
      }
    }
    for (const auto &[number, title] : titles_) {
      char section[16];
      // Writes the number as the header would, with two digits: 7 gives "Window07".
      std::snprintf(section, sizeof section, "Window%02d", number);
      Note(title.second, std::string("title for [") + section + "] but the panel has no such window");
    }
    out->windows = std::move(windows_);
    out->warnings = std::move(warnings_);
    // A window without size_mm is found at its end, but said at its header.
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &e : errors_) error += (error.empty() ? "" : "\n") + e.second;
    return errors_.empty();
  }

  std::string error;

 private:
  // None holds before any header and after a window closes; Unknown marks a header that is wrong
  // or not read, whose keys are then skipped.
  enum class Section { None, Titles, Window, Unknown };

  // Returns false so that a caller can both record and fail with one `return Fail(...)`.
  bool Fail(int line, const std::string &what) {
    errors_.emplace_back(line, name_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
    return false;
  }

  void Note(int line, const std::string &what) {
    // Notes are dropped when no list was given.
    if (notes_) notes_->push_back(name_ + ":" + std::to_string(line) + ": " + what);
  }

  void Warn(int line, const std::string &what) {
    warnings_.push_back(name_ + ":" + std::to_string(line) + ": " + what);
  }

  /* An unknown key: a slip of a known key (which would silently drop a
   * gauge or change a window) is a warning, anything else a note. A
   * numbered key is compared by its name, so that `guage02` is near
   * `gauge02` however many gauges there are. */
  void UnknownKey(const std::string &key, int line, const std::string &section, std::vector<std::string> known,
                  const std::string &numbered) {
    std::string lower = Lower(key);
    // Splits off trailing digits: for "guage02" digits is 5, number "02", lower "guage"; a key of
    // only digits gives digits 0 and is not split.
    const size_t digits = lower.find_last_not_of("0123456789") + 1;
    std::string number;
    if (digits > 0 && digits < lower.size()) {
      // The number is taken from the key as written, so a suggestion keeps its digits exactly.
      number = key.substr(digits);
      lower.resize(digits);
      // A numbered key is compared only with its numbered stem, so if NearestName picks "gauge"
      // the suggestion is 'gauge02'.
      known = {numbered};
    }
    const std::string near = NearestName(lower, known);
    if (near.empty())
      Note(line, "key " + Quote(key) + " in [" + section + "] is not read");
    else
      Warn(line, "unknown key " + Quote(key) + " in [" + section + "] is not read; did you mean " +
                     Quote(near + number) + "?");
  }

  bool Line(std::string raw, int line) {
    const std::string nul = NulByteIn(raw);
    if (!nul.empty()) return Fail(line, nul + "; panel files are text");
    // A comment starts at the first ';' or '//', wherever it is, so neither can appear in a value;
    // std::min keeps npos when neither occurs.
    size_t comment = std::min(raw.find(';'), raw.find("//"));
    if (comment != std::string::npos) raw.resize(comment);
    // Checked after the comment is removed, so a control character inside a comment is allowed;
    // tab is allowed anywhere.
    for (char c : raw)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        return Fail(line, "control character in the line");
    const std::string text = Trim(raw);
    if (text.empty()) return true;
    if (text[0] == '[') return SectionHeader(text, line);
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return Fail(line, "expected [section] or key=value, not " + Quote(text));
    const std::string key = Trim(text.substr(0, equals));
    if (key.empty()) return Fail(line, "no key before '='");
    return KeyValue(key, Trim(text.substr(equals + 1)), line);
  }

  bool SectionHeader(const std::string &text, int line) {
    // The lines after a header that is wrong belong to no section read.
    FinishWindow();
    keys_.clear();
    section_ = Section::Unknown;
    // text is non-empty here, since Line returned on an empty one.
    if (text.back() != ']') return Fail(line, "section header without ']': " + Quote(text));
    const std::string sectionName = Trim(text.substr(1, text.size() - 2));
    if (sectionName.empty()) return Fail(line, "section without a name");
    const std::string lower = Lower(sectionName);
    const int number = NumberedName(lower, "window");
    // "[Window07]" and "[window7]" share the identity "window7", so the second is a duplicate.
    const std::string identity = number >= 0 ? "window" + std::to_string(number) : lower;
    auto seen = sections_.find(identity);
    // A duplicate leaves the section Unknown, so its keys are ignored rather than merged.
    if (seen != sections_.end())
      return Fail(line, "duplicate section [" + sectionName + "] (first on line " + std::to_string(seen->second) + ")");
    sections_[identity] = line;
    if (lower == "window titles") {
      section_ = Section::Titles;
    } else if (number == -2) {
      return Fail(line, "window number in [" + sectionName + "] must lie in 00.." + std::to_string(kPanelMaxNumber));
    } else if (number >= 0) {
      section_ = Section::Window;
      // The title starts as the section name as written; a matching line in [Window Titles]
      // replaces it in Read.
      window_ = PanelWindow{};
      window_.number = number;
      window_.title = sectionName;
      window_.line = line;
      hasSize_ = false;
    } else {
      section_ = Section::Unknown;
      // A slip in a window's section drops the window and its gauges.
      const size_t digits = lower.find_last_not_of("0123456789") + 1;
      // sectionName and lower have the same length, since Lower changes only case, so digits
      // indexes both: "[Windw03]" suggests "[Window03]".
      const std::string near = digits > 0 && digits < lower.size() ? NearestName(lower.substr(0, digits), {"window"})
                                                                   : NearestName(lower, {"window titles"});
      if (near.empty())
        Note(line, "section [" + sectionName + "] is not read");
      else
        Warn(line, "unknown section [" + sectionName + "] is not read; did you mean [" +
                       (near == "window" ? "Window" + sectionName.substr(digits) : std::string("Window Titles")) +
                       "]?");
    }
    return true;
  }

  bool KeyValue(const std::string &key, const std::string &value, int line) {
    // A key before the first header fails; a key in an Unknown section is skipped silently, its
    // header having already been reported.
    if (section_ == Section::None) return Fail(line, "key " + Quote(key) + " before any section");
    if (section_ == Section::Unknown) return true;
    std::string lower = Lower(key);
    // gauge1 and gauge01 are one key; so are window1 and window01.
    const int gauge = section_ == Section::Window ? NumberedName(lower, "gauge") : -1;
    const int title = section_ == Section::Titles ? NumberedName(lower, "window") : -1;
    // Numbered keys are made canonical before the duplicate check: "gauge01" and "gauge1" both
    // become "gauge1".
    if (gauge >= 0) lower = "gauge" + std::to_string(gauge);
    if (title >= 0) lower = "window" + std::to_string(title);
    auto seen = keys_.find(lower);
    if (seen != keys_.end())
      return Fail(line, "duplicate key " + Quote(key) + " (first on line " + std::to_string(seen->second) + ")");
    // The key is recorded before its number's range is checked, so a repeated out-of-range key is
    // reported as a duplicate.
    keys_[lower] = line;
    if (gauge == -2 || title == -2)
      return Fail(line, "number in key " + Quote(key) + " must lie in 00.." + std::to_string(kPanelMaxNumber));
    if (section_ == Section::Titles) {
      if (title < 0) {
        UnknownKey(key, line, "Window Titles", {}, "window");
        return true;
      }
      if (value.empty()) return Fail(line, "empty title for " + Quote(key));
      // `click` and `snapshot` take a window by number or title: a number
      // always means the window of that number.
      if (value.find_first_not_of("0123456789") == std::string::npos)
        return Fail(
            line, "title " + Quote(value) + " reads as a window number; a title needs a character other than a digit");
      // Keyed by window number; a second title for the same number was already refused as a
      // duplicate key.
      titles_[title] = {value, line};
      return true;
    }
    if (gauge >= 0) return Gauge(gauge, value, line);
    if (lower == "file") {
      // The line is kept even when the name is refused.
      window_.backgroundLine = line;
      return FileName("background file", value, line, &window_.background);
    }
    if (lower == "size_mm") {
      hasSize_ = true;  // a wrong one is said as such, not as a missing one too
      return Size(value, line);
    }
    int64_t number = 0;
    if (lower == "position") {
      // position is refused outside 0..8 rather than clamped.
      if (!ParseWhole(value, 0, 8, &number))
        return Fail(line, "position must be a whole number in 0..8, not " + Quote(value));
      window_.position = static_cast<int>(number);
      return true;
    }
    if (lower == "visible") {
      if (!ParseWhole(value, 0, 1, &number)) return Fail(line, "visible must be 0 or 1, not " + Quote(value));
      window_.visible = number == 1;
      return true;
    }
    if (lower == "ident") {
      if (!ParseWhole(value, 0, INT32_MAX, &number))
        return Fail(line, "ident must be a whole number in 0.." + std::to_string(INT32_MAX) + ", not " + Quote(value));
      // Only windows already closed are compared; a later window is compared with this one once it
      // has been closed.
      for (const PanelWindow &other : windows_)
        if (other.ident == number)
          return Fail(line, "ident " + std::to_string(number) + " already belongs to [" + other.title + "] (line " +
                                std::to_string(other.line) + ")");
      window_.ident = static_cast<int32_t>(number);
      return true;
    }
    UnknownKey(key, line, window_.title, {"file", "size_mm", "position", "visible", "ident"}, "gauge");
    return true;
  }

  bool FileName(const std::string &what, const std::string &value, int line, std::string *out) {
    // An empty value clears the name, so "file=" leaves the window with no background.
    if (value.empty()) {
      out->clear();
      return true;
    }
    const std::string why = UnsafeFileName(value);
    if (!why.empty())
      return Fail(line, what + " " + Quote(value) + " " + why + "; it must name a file in the panel's folder");
    *out = value;
    return true;
  }

  bool Size(const std::string &value, int line) {
    const std::vector<std::string> fields = SplitCommas(value);
    const std::string range = "a whole number in 1.." + std::to_string(kPanelMaxDesignSize);
    if (fields.size() > 2) return Fail(line, "size_mm takes a width and an optional height, not " + Quote(value));
    int64_t width = 0, height = 0;
    // fields[0] always exists, since SplitCommas returns at least one field.
    if (!ParseWhole(fields[0], 1, kPanelMaxDesignSize, &width))
      return Fail(line, "size_mm width must be " + range + ", not " + Quote(fields[0]));
    if (fields.size() == 2 && !ParseWhole(fields[1], 1, kPanelMaxDesignSize, &height))
      return Fail(line, "size_mm height must be " + range + ", not " + Quote(fields[1]));
    // DrawableSize is checked only when both sides are given; "size_mm=800" sets the width alone
    // and leaves designHeight as it was.
    if (fields.size() == 2 && !DrawableSize(width, height))
      return Fail(line, "size_mm " + std::to_string(width) + " x " + std::to_string(height) +
                            " is more than a panel draws: " + DrawableSizeRule());
    window_.designWidth = static_cast<int>(width);
    if (fields.size() == 2) window_.designHeight = static_cast<int>(height);
    hasSize_ = true;
    return true;
  }

  bool Gauge(int number, const std::string &value, int line) {
    const std::vector<std::string> fields = SplitCommas(value);
    // Split at the first '!', so "a!b!c" gives module "a" and gauge "b!c".
    const size_t bang = fields[0].find('!');
    if (bang == std::string::npos)
      return Fail(line, "gauge " + Quote(fields[0]) + " has no '!' between module and gauge name");
    if (fields.size() < 3 || fields.size() > 5) {
      // A comma left out joins a number to the field before it with a
      // space between ("...gau 342, 100"): say where it goes.
      std::string where;
      size_t from = raw_.find('=') + 1;
      for (const std::string &field : fields) {
        const size_t at = raw_.find(field, from);
        const size_t gap = field.find_last_of(" \t");
        int64_t number = 0;
        // Only with too few fields: in "gauge00=a!b 342, 100" the field "a!b 342" starts at 8 and
        // its last space is at 3 within it, so the column is 8+3+1 = 12, the 0-based index of '3'
        // in the line.
        if (fields.size() < 3 && at != std::string::npos && gap != std::string::npos &&
            ParseWhole(field.substr(gap + 1), INT32_MIN, INT32_MAX, &number)) {
          where = "; a comma is missing at column " + std::to_string(at + gap + 1) + ", before '" +
                  field.substr(gap + 1) + "'";
          break;
        }
        // The search moves past each field found, so a text repeated in the line is matched at the
        // right place.
        if (at != std::string::npos) from = at + field.size();
      }
      return Fail(line, "a gauge is FILE!GAUGE, x, y[, width[, height]], not " + Quote(value) + where);
    }
    PanelGauge gauge;
    gauge.number = number;
    gauge.line = line;
    gauge.gauge = Trim(fields[0].substr(bang + 1));
    const std::string module = Trim(fields[0].substr(0, bang));
    if (module.empty()) return Fail(line, "gauge without a module file name before '!'");
    if (gauge.gauge.empty()) return Fail(line, "gauge without a gauge name after '!'");
    if (gauge.gauge.size() > kPanelMaxNameLength)
      return Fail(line, "gauge name is longer than " + std::to_string(kPanelMaxNameLength) + " characters");
    // The module is checked like any file name in the panel's folder; empty was refused just
    // above.
    if (!FileName("module file", module, line, &gauge.module)) return false;
    // The suffix is matched in any case, "Radio.GAU" giving "Radio"; a module of only ".gau" keeps
    // it.
    if (gauge.module.size() > 4 && Lower(gauge.module.substr(gauge.module.size() - 4)) == ".gau") {
      gauge.module.resize(gauge.module.size() - 4);
      Warn(line, "module " + Quote(module) + " is written with its '.gau', which a gauge line leaves out; drop it: " +
                     Quote(gauge.module + "!" + gauge.gauge));
    }
    const int64_t far = kPanelMaxDesignSize;
    const std::string place = "a whole number in " + std::to_string(-far) + ".." + std::to_string(far);
    const std::string size = "a whole number in 1.." + std::to_string(far);
    int64_t v = 0;
    // x and y may be negative, down to -kPanelMaxDesignSize, so a gauge may start outside its
    // window.
    if (!ParseWhole(fields[1], -far, far, &v))
      return Fail(line, "gauge x must be " + place + ", not " + Quote(fields[1]));
    gauge.x = static_cast<int>(v);
    if (!ParseWhole(fields[2], -far, far, &v))
      return Fail(line, "gauge y must be " + place + ", not " + Quote(fields[2]));
    gauge.y = static_cast<int>(v);
    if (fields.size() > 3) {
      if (!ParseWhole(fields[3], 1, far, &v))
        return Fail(line, "gauge width must be " + size + ", not " + Quote(fields[3]));
      gauge.width = static_cast<int>(v);
    }
    if (fields.size() > 4) {
      if (!ParseWhole(fields[4], 1, far, &v))
        return Fail(line, "gauge height must be " + size + ", not " + Quote(fields[4]));
      gauge.height = static_cast<int>(v);
      // A height is only read after a width, so both are set here when DrawableSize is asked.
      if (!DrawableSize(*gauge.width, *gauge.height))
        return Fail(line, "gauge size " + std::to_string(*gauge.width) + " x " + std::to_string(*gauge.height) +
                              " is more than a panel draws: " + DrawableSizeRule());
    }
    // The gauge is kept only if its window is later closed with a good size_mm.
    window_.gauges.push_back(gauge);
    return true;
  }

  /* Ends the window being read, if any. */
  bool FinishWindow() {
    // Closing outside a window section does nothing, so every header and the end of the file may
    // call it.
    if (section_ != Section::Window) return true;
    section_ = Section::None;
    if (!hasSize_) return Fail(window_.line, "[" + window_.title + "] has no size_mm");
    if (window_.designWidth == 0) return false;  // its size_mm was wrong, and said so
    std::sort(window_.gauges.begin(), window_.gauges.end(),
              [](const PanelGauge &a, const PanelGauge &b) { return a.number < b.number; });
    windows_.push_back(std::move(window_));
    return true;
  }

  // A reference: the name passed to the constructor must outlive the Reader.
  const std::string &name_;
  std::vector<std::string> *notes_;
  Section section_ = Section::None;
  // Kept for the whole file, unlike keys_, which each header clears.
  std::map<std::string, int> sections_;                // identity to line
  std::map<std::string, int> keys_;                    // of the current section, to line
  std::map<int, std::pair<std::string, int>> titles_;  // window number to title and line
  std::vector<PanelWindow> windows_;
  std::vector<std::string> warnings_;
  std::vector<std::pair<int, std::string>> errors_;  // line and "NAME:LINE: what"
  std::string raw_;                                  // the line being read, as written
  PanelWindow window_;
  bool hasSize_ = false;
};

}  // namespace

bool ReadPanelFile(const std::string &text, const std::string &name, PanelFile *out, std::string *error,
                   std::vector<std::string> *notes) {
  *out = PanelFile{};
  // Notes gather in a local list and are appended only on success, so a failed read adds none to
  // the caller's.
  std::vector<std::string> found;
  Reader reader(name, &found);
  if (!reader.Read(text, out)) {
    *error = reader.error;
    return false;
  }
  if (notes) notes->insert(notes->end(), found.begin(), found.end());
  return true;
}

bool ReadPanelFileAt(const std::string &path, PanelFile *out, std::string *error, std::vector<std::string> *notes) {
  *out = PanelFile{};
  std::string text;
  // The same byte limit as Read applies while reading, and the path becomes the name used in every
  // message.
  if (!ReadRegularFile(path, kPanelMaxFileBytes, &text, error)) return false;
  return ReadPanelFile(text, path, out, error, notes);
}
