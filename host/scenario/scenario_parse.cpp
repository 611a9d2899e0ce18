/* scenario_parse.cpp - turns a scenario script into commands: the script's
 * encoding and line ends, words and quoted texts, the verb table's look-up,
 * and one message for every bad line. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "nearest_name.h"
#include "scenario_verbs.h"
#include "text_file.h"

// Builds the quoted form of a word that error messages show. It copies at most the first 40 bytes.
// Each control byte, DEL or byte of 0x80 and up becomes \xHH, so a tab or one UTF-8 character
// shows as escaped bytes. A longer word ends in ..." so a 50-byte word shows as its first 40 bytes
// and then ...".
std::string ShownWord(const std::string &word) {
  const size_t kLongest = 40;
  std::string out = "\"";
  for (size_t i = 0; i < word.size() && i < kLongest; ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + (word.size() > kLongest ? "...\"" : "\"");
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

/* Splits a line into words. A word in double quotes may hold spaces, \" and
 * \\; a # outside quotes starts a comment. */
bool SplitWords(const std::string &line, std::vector<std::string> *words, std::string *error) {
  // A NUL byte is refused before any splitting, so no word handed to a verb ever holds one.
  const std::string nul = NulByteIn(line);
  if (!nul.empty()) {
    *error = nul + "; scripts are text";
    return false;
  }
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    // A # is a comment only where a word would start; inside quotes it is text, and an unquoted
    // word stops at it, so a#b gives the word a.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            *error = "only \\\" and \\\\ may follow a backslash in a quoted text";
            return false;
          }
          d = line[i++];
        }
        word += d;
      }
      if (!closed) {
        *error = "quoted text is not closed";
        return false;
      }
      // After the closing quote only a space, a tab, # or the line's end may follow, so "ab"c is
      // refused rather than split into two words.
      if (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
        *error = "a quoted text must be followed by a space";
        return false;
      }
    } else {
      while (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          *error = "a quote may only open a word";
          return false;
        }
        word += line[i++];
      }
    }
    // An empty quoted text "" still pushes an empty word; Name, OutputFile and the verb parsers
    // refuse it where a name is needed.
    words->push_back(word);
  }
  return true;
}

/* Decimal, or hexadecimal after 0x; an optional sign. */
bool ParseInteger(const std::string &s, int64_t min, int64_t max, int64_t *out) {
  size_t i = 0;
  bool negative = false;
  // A sign is taken before any 0x, so -0x10 reads as -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  // More than two characters must remain, so 0x alone stays base 10 and fails on its x; 0x1F reads
  // as 31.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // 99 is above both bases, so any other character, including a second sign, fails the digit
    // test below.
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return false;
    // The check comes before the multiply: a magnitude of at most 2^40 times 16 plus 15 stays
    // below 2^45, so neither the multiply nor the cast to int64_t can overflow. A longer number is
    // refused whatever range was asked for.
    if (magnitude > (uint64_t{1} << 40)) return false;  // far past any range asked for
    magnitude = magnitude * base + digit;
  }
  int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // Range check on the signed value, so -1 against min 0 fails here, not in the loop.
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

}  // namespace

// Checks the count of words after the verb's name; on a wrong count the message is the verb's
// usage line from the table.
bool ScenarioWords::Count(size_t min, size_t max) {
  if (words_.size() >= min && words_.size() <= max) return true;
  return Fail(std::string("usage: ") + usage_);
}

bool ScenarioWords::Fail(const std::string &message) {
  // Only the first failure of a line is kept, so its message names the first problem. Returning
  // false lets && chains in the parsers stop at it.
  if (error_.empty()) error_ = message;
  return false;
}

// On failure, gives for example: token "abc" is not an integer from 1 to 2147483647.
bool ScenarioWords::Integer(size_t i, int64_t min, int64_t max, const char *what, int64_t *out) {
  if (ParseInteger(words_[i], min, max, out)) return true;
  return Fail(std::string(what) + " " + ShownWord(words_[i]) + " is not an integer from " + std::to_string(min) +
              " to " + std::to_string(max));
}

bool ScenarioWords::Real(size_t i, const char *what, double *out) {
  const std::string &s = words_[i];
  char *end = nullptr;
  errno = 0;
  // strtod must consume the whole word, so 5x is refused. It accepts forms such as 1e3, and empty
  // words are refused before strtod is called.
  double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size())
    return Fail(std::string(what) + " " + ShownWord(s) + " is not a number");
  *out = v;
  return true;
}

bool ScenarioWords::HexWord(size_t i, const char *what, uint32_t *out) {
  const std::string &s = words_[i];
  // An optional 0x prefix is dropped. 0x alone keeps its x as a digit and is then refused.
  std::string digits = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? s.substr(2) : s;
  // At most eight hex digits, so the value always fits in 32 bits without overflow.
  bool ok = !digits.empty() && digits.size() <= 8;
  uint32_t v = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    // A bad digit only marks failure and the loop runs on; the value it builds is dropped by the
    // check below.
    if (digit < 0) ok = false;
    v = v << 4 | static_cast<uint32_t>(digit & 15);
  }
  if (!ok) return Fail(std::string(what) + " " + ShownWord(s) + " is not 1 to 8 hex digits (0 to 0xFFFFFFFF)");
  *out = v;
  return true;
}

bool ScenarioWords::Name(size_t i, std::string *out) {
  if (words_[i].empty()) return Fail("a named variable needs a non-empty name");
  *out = words_[i];
  return true;
}

namespace {

/* Why a file name a script gives would leave the folder it is meant for:
 * absolute, or with a ".." part; empty when it stays. */
std::string Escapes(const std::string &name) {
  // Callers pass a non-empty name, since name[0] is read. A leading slash or backslash, or a colon
  // second as in C:x, counts as absolute.
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return "is absolute";
  size_t start = 0;
  while (start <= name.size()) {
    size_t stop = name.find_first_of("/\\", start);
    if (stop == std::string::npos) stop = name.size();
    if (name.compare(start, stop - start, "..") == 0 && stop - start == 2) return "has a \"..\" part";
    start = stop + 1;
  }
  return std::string();
}

}  // namespace

bool ScenarioWords::OutputFile(size_t i, const char *suffix, const char *what, std::string *out) {
  const std::string &name = words_[i];
  const std::string end = suffix;
  // The empty name is refused first, because Escapes reads its first byte.
  if (name.empty()) return Fail("a file name is needed");
  // A shared script must not write where its author chose outside --out.
  std::string escapes = Escapes(name);
  if (!escapes.empty())
    return Fail("file " + ShownWord(name) + " " + escapes + "; files are written under the output directory");
  // The readers of pictures, sounds and traces go by the suffix.
  if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
    return Fail(std::string("a ") + what + "'s file name ends in " + end + ", not " + ShownWord(name));
  *out = name;
  return true;
}

// Finds the verb row named by the first one or two words. Then it hands the rest to that row's
// parse function, which fills `command` and records at most one message.
bool ParseCommandWords(const std::vector<std::string> &words, ScenarioParseState *state, ScenarioCommand *command,
                       std::string *error) {
  const std::vector<ScenarioVerbInfo> &table = ScenarioVerbTable();
  const ScenarioVerbInfo *verb = nullptr;
  size_t nameWords = 1;
  std::string group;  // the usages of "expect ..." when its second word is wrong
  for (const ScenarioVerbInfo &row : table) {
    std::string name = row.name;
    size_t space = name.find(' ');
    if (space == std::string::npos) {
      if (name == words[0]) verb = &row;
    } else if (name.compare(0, space, words[0]) == 0 && space == words[0].size()) {
      group += (group.empty() ? "" : " | ") + std::string(row.usage);
      if (words.size() > 1 && name.compare(space + 1, std::string::npos, words[1]) == 0) {
        verb = &row;
        nameWords = 2;
      }
    }
  }
  // The first word names a group but no second word matched. For example expect foo gives: cannot
  // expect "foo"; usage: followed by every expect form joined by " | ".
  if (!verb && !group.empty()) {
    *error =
        words.size() < 2 ? "usage: " + group : "cannot " + words[0] + " " + ShownWord(words[1]) + "; usage: " + group;
    return false;
  }
  if (!verb) {
    // The first words of all rows, with repeats folded. Folding only adjacent repeats works
    // because each group's rows sit together in the table.
    std::vector<std::string> names;
    for (const ScenarioVerbInfo &row : table) {
      std::string name = row.name;
      name = name.substr(0, name.find(' '));
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::string near = NearestName(words[0], names);
    *error = "unknown command " + ShownWord(words[0]) + (near.empty() ? "" : "; did you mean " + near + "?");
    return false;
  }
  command->verb = verb;
  // The verb's name words are dropped; the parse function sees only its arguments, numbered from
  // 0.
  ScenarioWords rest(std::vector<std::string>(words.begin() + nameWords, words.end()), verb->usage, state);
  // The parse function's return value is not read: the error recorded in `rest` alone decides the
  // line's outcome.
  verb->parse(rest, command);
  *error = rest.error();
  return error->empty();
}

bool ParseScenario(const std::string &text, const std::string &name, std::vector<ScenarioCommand> *commands,
                   std::string *error) {
  commands->clear();
  error->clear();
  if (const char *encoding = ForeignEncoding(text)) {
    *error = name + ":1: this script is " + encoding + "; save it as UTF-8";
    return false;
  }
  std::vector<std::string> lines = TextLines(text);
  ScenarioParseState state;
  // Each line is parsed even after a bad one, so one pass reports every bad line.
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> words;
    std::string message;
    ScenarioCommand command;
    command.line = static_cast<int>(n + 1);
    // The shared state carries the current line to the verb parsers. They record where the load,
    // panel and first tick are, which lets later lines check their order.
    state.line = command.line;
    if (SplitWords(lines[n], &words, &message)) {
      if (words.empty()) continue;
      // The result is read from `message`; a line that fails here is reported like a split
      // failure.
      ParseCommandWords(words, &state, &command, &message);
    }
    if (!message.empty()) {
      if (!error->empty()) *error += "\n";
      *error += name + ":" + std::to_string(n + 1) + ": " + message;
      continue;
    }
    commands->push_back(command);
  }
  // Any bad line leaves no commands at all, so a runner never receives part of a script.
  if (!error->empty()) commands->clear();
  return error->empty();
}

// Lists each row's name and usage in table order, two-word verbs as one name.
std::vector<ScenarioVerbUsage> ScenarioVerbUsages() {
  std::vector<ScenarioVerbUsage> usages;
  for (const ScenarioVerbInfo &row : ScenarioVerbTable()) usages.push_back({row.name, row.usage});
  return usages;
}
