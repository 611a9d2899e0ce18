/* scenario_parse.cpp - turns a scenario script into commands: words, quoted
 * texts, numbers, and a message naming the line of the first mistake. */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "panel_host.h"
#include "scenario.h"

namespace {

// Upper bound for `tick N`, taken from the shared scenario limit so that parse and run agree.
const int64_t kMaxTicks = kScenarioMaxTicks;
// Upper bound for `clock`, in ticks per second; the lower bound is 1.
const int64_t kMaxClock = 1000;

/* A word as a message shows it: quoted, control bytes escaped, cut short,
 * so that a binary file fed as a script prints one readable line. */
std::string Shown(const std::string &word) {
  // Only the first 40 bytes are shown. A 50-byte word prints its first 40 bytes and then `..."`. A
  // byte below 0x20 or from 0x7f up prints as \x and two upper-case hex digits, so a tab shows as
  // \x09.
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

/* Splits a line into words. A word in double quotes may hold spaces, \" and
 * \\; a # outside quotes starts a comment. */
bool SplitWords(const std::string &line, std::vector<std::string> *words, std::string *error) {
  // Space, tab and carriage return separate words. Skipping the carriage return lets a file with
  // CRLF endings read the same, since getline leaves it at the end of each line.
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Outside quotes a # ends the line. Inside quotes it is kept as part of the word.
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
          // A backslash at the end of the line, or before any byte but a quote or a backslash,
          // fails the line. For example "a\n" fails.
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
      // `"ab"cd` fails here. A closing quote followed directly by # is allowed.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        *error = "a quoted text must be followed by a space";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        // A quote inside a bare word, as in a"b, fails the line rather than starting a quoted
        // part.
        if (line[i] == '"') {
          *error = "a quote may only open a word";
          return false;
        }
        word += line[i++];
      }
    }
    // Only a quoted word can be empty here (`""`). The verbs that need text check for that
    // themselves.
    words->push_back(word);
  }
  return true;
}

/* Decimal, or hexadecimal after 0x; an optional sign. */
bool ParseInteger(const std::string &s, int64_t min, int64_t max, int64_t *out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  // Exactly "0x" stays base 10 and then fails on the x. The subtraction cannot wrap, because i is
  // at most 1 here.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects an empty word and a lone sign.
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // 99 exceeds either base, so any other byte fails the check below.
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return false;
    // Capping before the multiply keeps magnitude at most about 2^44 and never overflows uint64.
    // The min/max check below is what actually limits the value. For example, 0xFFFFFFFF
    // (4294967295) gets through the cap and passes a 0..0xFFFFFFFF range.
    if (magnitude > (uint64_t{1} << 40)) return false;  // far past any range asked for
    magnitude = magnitude * base + digit;
  }
  int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

/* Any number strtod reads whole, nan and inf included: a gauge must cope
 * with them, so a scenario may feed them. */
bool ParseReal(const std::string &s, double *out) {
  // Needed because strtod on an empty string leaves end at the start, which here would equal the
  // string's end and pass as 0.
  if (s.empty()) return false;
  errno = 0;
  char *end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Trailing bytes reject the word: "1.5x" fails, while "1e3" gives 1000.
  if (end != s.c_str() + s.size()) return false;
  *out = v;
  return true;
}

/* One to eight hex digits, 0x optional. */
bool ParseHexWord(const std::string &s, uint32_t *out) {
  // The prefix is stripped only when digits follow it, so a bare "0x" fails on the x.
  std::string digits = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? s.substr(2) : s;
  // At most eight digits, so the four-bit shifts below never push a digit out of 32 bits.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t v = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    v = v << 4 | static_cast<uint32_t>(digit);
  }
  *out = v;
  return true;
}

// Checks one line's words (verb first) and fills one command. Each branch sets usage_ before its
// first Count. Checks are chained with && so the first failure stops the rest, and Fail keeps only
// the first message.
class LineParser {
 public:
  LineParser(const std::vector<std::string> &words, ScenarioCommand *command)
      : words_(words), command_(command) {}

  /* Fills the command; false with the reason in `error` for a bad line. */
  bool Parse(std::string *error);

 private:
  bool Count(size_t min, size_t max) {
    // words_ always holds at least the verb, because ParseScenario skips lines with no words.
    size_t n = words_.size() - 1;
    if (n >= min && n <= max) return true;
    Fail(usage_ ? std::string("usage: ") + usage_ : "wrong number of words");
    return false;
  }
  void Fail(const std::string &message) {
    if (error_.empty()) error_ = message;
  }
  bool Integer(size_t i, int64_t min, int64_t max, const char *what, int64_t *out) {
    if (ParseInteger(words_[i], min, max, out)) return true;
    Fail(std::string(what) + " " + Shown(words_[i]) + " is not an integer from " + std::to_string(min) +
         " to " + std::to_string(max));
    return false;
  }
  bool Token(size_t i) {
    return Integer(i, 1, std::numeric_limits<int32_t>::max(), "token", &command_->a);
  }
  bool Name(size_t i) {
    // A quoted word can still be empty, and a raw line can carry a NUL byte; either is refused as
    // a name.
    if (!words_[i].empty() && words_[i].find('\0') == std::string::npos) {
      command_->text = words_[i];
      return true;
    }
    Fail("a named variable needs a non-empty name");
    return false;
  }
  bool Expect();

  const std::vector<std::string> &words_;
  ScenarioCommand *command_;
  const char *usage_ = nullptr;
  std::string error_;
};

bool LineParser::Parse(std::string *error) {
  const std::string &verb = words_[0];
  ScenarioCommand &c = *command_;
  const int64_t int32Min = std::numeric_limits<int32_t>::min();
  const int64_t int32Max = std::numeric_limits<int32_t>::max();
  // The command's slots depend on the verb: a holds tokens, counts and ids, b holds values, text
  // holds names and paths, word holds hex, value holds reals, and flag holds the optional part.
  if (verb == "load") {
    usage_ = "load MODULE";
    c.verb = ScenarioVerb::kLoad;
    // Count passes for `load ""`, so the empty check below is what rejects it.
    if (Count(1, 1)) c.text = words_[1];
    if (error_.empty() && c.text.empty()) Fail("load needs a module path or name");
  } else if (verb == "start" || verb == "kill" || verb == "unload") {
    // Points into words_, which outlives this parser.
    usage_ = verb.c_str();
    c.verb = verb == "start" ? ScenarioVerb::kStart : verb == "kill" ? ScenarioVerb::kKill : ScenarioVerb::kUnload;
    Count(0, 0);
  } else if (verb == "set") {
    usage_ = "set TOKEN VALUE";
    c.verb = ScenarioVerb::kSet;
    // Token fills c.a first, so the value is read only after the token is known good.
    if (Count(2, 2) && Token(1) && !ParseReal(words_[2], &c.value))
      Fail("value " + Shown(words_[2]) + " is not a number");
  } else if (verb == "setword") {
    usage_ = "setword TOKEN HEX";
    c.verb = ScenarioVerb::kSetWord;
    if (Count(2, 2) && Token(1)) {
      if (!PanelHost::IsWordToken(static_cast<int32_t>(c.a)))
        Fail("token " + Shown(words_[1]) + " is not a word token (16, 18 or 27); use set");
      else if (!ParseHexWord(words_[2], &c.word))
        Fail("word " + Shown(words_[2]) + " is not 1 to 8 hex digits");
    }
  } else if (verb == "named") {
    usage_ = "named NAME VALUE";
    c.verb = ScenarioVerb::kNamed;
    if (Count(2, 2) && Name(1)) Integer(2, int32Min, int32Max, "value", &c.b);
  } else if (verb == "partner") {
    usage_ = "partner NAME [VALUE]";
    c.verb = ScenarioVerb::kPartner;
    // flag records that a value was given; without one, c.b stays as the command default.
    if (Count(1, 2) && Name(1) && words_.size() == 3) {
      c.flag = true;
      Integer(2, int32Min, int32Max, "value", &c.b);
    }
  } else if (verb == "click") {
    usage_ = "click X Y [EVENTS]";
    c.verb = ScenarioVerb::kClick;
    // Flags used when EVENTS is left out; a fourth word overwrites them.
    c.word = 0x20000000u;
    if (Count(2, 3) && Integer(1, int32Min, int32Max, "x", &c.a) && Integer(2, int32Min, int32Max, "y", &c.b) &&
        words_.size() == 4 && !ParseHexWord(words_[3], &c.word))
      Fail("event flags " + Shown(words_[3]) + " are not 1 to 8 hex digits");
  } else if (verb == "tick") {
    usage_ = "tick N | tick SECONDSs";
    c.verb = ScenarioVerb::kTick;
    if (Count(1, 1)) {
      const std::string &w = words_[1];
      // A trailing s means seconds: "1.5s" gives value 1.5 with flag set. A lone "s" falls to the
      // integer path and fails there.
      if (w.size() > 1 && w.back() == 's') {
        c.flag = true;
        // !(value >= 0) also rejects NaN, and the upper bound rejects "infs".
        if (!ParseReal(w.substr(0, w.size() - 1), &c.value) || !(c.value >= 0) || c.value > 86400)
          Fail("duration " + Shown(w) + " is not 0s to 86400s");
      } else {
        Integer(1, 0, kMaxTicks, "tick count", &c.a);
      }
    }
  } else if (verb == "select") {
    usage_ = "select SELECTOR | select none";
    c.verb = ScenarioVerb::kSelect;
    if (Count(1, 1)) {
      if (words_[1] == "none")
        c.a = -1;
      else
        Integer(1, int32Min, int32Max, "selector", &c.a);
    }
  } else if (verb == "snapshot" || verb == "trace" || verb == "sound") {
    // A trace file has no required suffix; a snapshot must end in .png and a sound in .wav.
    const bool snapshot = verb == "snapshot", sound = verb == "sound";
    usage_ = snapshot ? "snapshot FILE.png" : sound ? "sound FILE.wav" : "trace FILE.jsonl";
    c.verb = snapshot ? ScenarioVerb::kSnapshot : sound ? ScenarioVerb::kSound : ScenarioVerb::kTrace;
    if (Count(1, 1)) {
      c.text = words_[1];
      // The picture and the sound are read by programs that go by the suffix.
      const std::string suffix = snapshot ? ".png" : sound ? ".wav" : "";
      if (c.text.empty() || c.text.find('\0') != std::string::npos)
        Fail("a file name is needed");
      else if (!suffix.empty() && (c.text.size() <= suffix.size() ||
                                   c.text.compare(c.text.size() - suffix.size(), suffix.size(), suffix) != 0))
        Fail(std::string(snapshot ? "a snapshot's" : "a sound's") + " file name ends in " + suffix);
    }
  } else if (verb == "clock") {
    usage_ = "clock TICKS_PER_SECOND";
    c.verb = ScenarioVerb::kClock;
    if (Count(1, 1)) Integer(1, 1, kMaxClock, "ticks per second", &c.a);
  } else if (verb == "expect") {
    Expect();
  } else {
    Fail("unknown command " + Shown(verb));
  }
  *error = error_;
  return error_.empty();
}

bool LineParser::Expect() {
  ScenarioCommand &c = *command_;
  usage_ = "expect text N \"TEXT\" | key ID VALUE | key none | named NAME VALUE | named NAME none | "
           "window ID open|closed";
  // A bare `expect` has no words after the verb, so Count fails with the full usage and returns
  // false.
  if (words_.size() < 2) return Count(1, 1);
  const std::string &what = words_[1];
  const int64_t int32Max = std::numeric_limits<int32_t>::max();
  if (what == "text") {
    usage_ = "expect text N \"TEXT\"";
    c.verb = ScenarioVerb::kExpectText;
    if (Count(3, 3) && Integer(2, 0, 255, "string index", &c.a)) c.text = words_[3];
  } else if (what == "key") {
    usage_ = "expect key ID VALUE | expect key none";
    // Checked before Count, so `expect key none` must be exactly these three words.
    if (words_.size() == 3 && words_[2] == "none") {
      c.verb = ScenarioVerb::kExpectNoKey;
      return true;
    }
    c.verb = ScenarioVerb::kExpectKey;
    // Both range to 0xFFFFFFFF, which is wider than int32, so the integer parser's 64-bit range
    // matters here.
    if (Count(3, 3) && Integer(2, 0, 0xFFFFFFFFll, "key id", &c.a))
      Integer(3, 0, 0xFFFFFFFFll, "key value", &c.b);
  } else if (what == "named") {
    usage_ = "expect named NAME VALUE | expect named NAME none";
    c.verb = ScenarioVerb::kExpectNamed;
    if (Count(3, 3) && Name(2)) {
      // "none" turns the command into a check that the name is absent.
      if (words_[3] == "none")
        c.verb = ScenarioVerb::kExpectNoNamed;
      else
        Integer(3, std::numeric_limits<int32_t>::min(), int32Max, "value", &c.b);
    }
  } else if (what == "window") {
    usage_ = "expect window ID open|closed";
    c.verb = ScenarioVerb::kExpectWindow;
    if (Count(3, 3) && Integer(2, std::numeric_limits<int32_t>::min(), int32Max, "window id", &c.a)) {
      if (words_[3] == "open" || words_[3] == "closed")
        c.flag = words_[3] == "open";
      else
        Fail("a window is expected \"open\" or \"closed\", not " + Shown(words_[3]));
    }
  } else {
    Fail("cannot expect " + Shown(what) + "; usage: " + usage_);
  }
  return error_.empty();
}

}  // namespace

bool ParseScenario(const std::string &text, const std::string &name, std::vector<ScenarioCommand> *commands,
                   std::string *error) {
  // Cleared first. On failure the vector keeps the commands from the lines before the bad one.
  commands->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int firstTick = 0;
  while (std::getline(lines, line)) {
    // Every line counts, blank and comment lines included, so the numbers in messages match the
    // file.
    ++number;
    std::vector<std::string> words;
    std::string message;
    ScenarioCommand command;
    command.line = number;
    if (SplitWords(line, &words, &message)) {
      if (words.empty()) continue;
      // The return value is not needed: the message is empty exactly when the line parsed.
      LineParser(words, &command).Parse(&message);
    }
    // The sound is mixed on one clock for the whole run.
    if (message.empty() && command.verb == ScenarioVerb::kClock && firstTick)
      message = "the clock is set before the first tick (line " + std::to_string(firstTick) + ")";
    if (!message.empty()) {
      *error = name + ":" + std::to_string(number) + ": " + message;
      return false;
    }
    // Recorded only after the tick line itself has passed its checks.
    if (command.verb == ScenarioVerb::kTick && !firstTick) firstTick = number;
    commands->push_back(command);
  }
  return true;
}
