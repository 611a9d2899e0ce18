#!/usr/bin/env bash
# Fails when a number or name of the simulator's contract is written out
# again instead of named: key event ids (frame/sim_events.h), the engine-3
# named variables (frame/named_vars.h), tokens in token calls and the
# engine-3 speeds (frame/sim_tokens.h, SimModel::kIdleSpeed). Comments and
# string literals (expected texts in tests, the docs) may show the numbers.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files '*.c' '*.cpp' '*.h' '*.js' '*.html' |
  grep -v -x -e frame/sim_events.h -e frame/named_vars.h -e frame/sim_tokens.h |
  xargs awk '
    FNR == 1 && !loaded {
      # The event ids, by value, in both the forms code writes them.
      while ((getline d < "frame/sim_events.h") > 0)
        if (d ~ /^#define k[A-Za-z0-9]*Event /) {
          split(d, w, " "); v = w[3]; sub(/u$/, "", v)
          n = (v ~ /^0x/) ? hex(v) : v + 0
          named[n ""] = w[2]; named[sprintf("0X%X", n)] = w[2]
        }
      named["8092"] = "kEngine3SelfSustainingSpeed"; named["10650"] = "SimModel::kIdleSpeed"
      home["10650"] = "host/core/sim_model.h"
      loaded = 1
    }
    function hex(s,   i, n, c) {
      n = 0; s = toupper(substr(s, 3))
      for (i = 1; i <= length(s); i++) { c = index("0123456789ABCDEF", substr(s, i, 1)) - 1; n = n * 16 + c }
      return n
    }
    function say(what) { printf "%s:%d: %s, not the number: %s\n", FILENAME, FNR, what, $0; failed = 1 }
    {
      line = $0
      if (line ~ /^ *(\/\/|\/\*|\* )/) next  # a comment line
      if (line ~ /"(startvolts3_on|volts3_on|start3_light|pump3_ok|pump3_light)"/) say("a constant of frame/named_vars.h")
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line); gsub(/\x27([^\x27\\]|\\.)*\x27/, "", line)
      sub(/\/\/.*/, "", line); gsub(/\/\*([^*]|\*[^\/])*\*\//, "", line)
      if (line ~ /(Token|TokenWord|GAUGE_VAR)\((1|16|17|18|27|205|291|293)[^0-9]/)
        say("a kToken constant of frame/sim_tokens.h")
      while (match(line, /[0-9A-Za-z_]+/)) {
        word = toupper(substr(line, RSTART, RLENGTH)); sub(/U$/, "", word)
        if (word in named && home[word] != FILENAME) say(named[word])
        line = substr(line, RSTART + RLENGTH)
      }
    }
    END {
      if (!failed) print "check-numbers: every number of the contract is named"
      exit failed
    }'
