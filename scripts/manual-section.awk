# manual-section.awk - turns one "## " section of a page in docs/ into a
# section of gaugehost's manual page, in help2man's include format, so that
# the manual says what the docs say without a second copy to keep in step.
#   awk -v from="## The language" -v name="SCRIPT LANGUAGE" -f manual-section.awk docs/scenarios.md
# Knows the Markdown the docs use: paragraphs, ### headings, tables, bullet
# lists, fenced examples, `code`, **bold** and [links](target).

function inline(s,    out, m) {
  gsub(/\\/, "\\e", s)
  # a link keeps its words; its target means nothing on a terminal
  while (match(s, /\[[^]]*\]\([^)]*\)/)) {
    m = substr(s, RSTART, RLENGTH)
    sub(/\]\(.*/, "", m)
    s = substr(s, 1, RSTART - 1) substr(m, 2) substr(s, RSTART + RLENGTH)
  }
  out = ""
  while (match(s, /`[^`]*`|\*\*[^*]*\*\*/)) {
    m = substr(s, RSTART, RLENGTH)
    m = substr(m, 1, 1) == "`" ? substr(m, 2, length(m) - 2) : substr(m, 3, length(m) - 4)
    out = out substr(s, 1, RSTART - 1) "\\fB" m "\\fR"
    s = substr(s, RSTART + RLENGTH)
  }
  return out s
}

# roff takes a line that starts with a dot or a quote for a request, and
# help2man one that starts with [ for a section of its own
function line(s) {
  if (s ~ /^[.'[]/) s = "\\&" s
  print s
}

function cells(row, parts,    n, i) {
  gsub(/\\\|/, "\001", row)
  sub(/^[ \t]*\|/, "", row)
  sub(/\|[ \t]*$/, "", row)
  n = split(row, parts, "|")
  for (i = 1; i <= n; ++i) {
    gsub(/\001/, "|", parts[i])
    gsub(/^[ \t]+|[ \t]+$/, "", parts[i])
  }
  return n
}

BEGIN { inside = 0; fence = 0; header = 0 }

$0 == from { inside = 1; print "[" name "]"; next }
inside && /^## / { exit }
!inside { next }

/^```/ { fence = !fence; print fence ? ".PP\n.nf\n.RS" : ".RE\n.fi"; next }
fence { line($0 == "" ? " " : $0); next }

/^### / { print ".SS " inline(substr($0, 5)); next }
/^\|/ {
  n = cells($0, parts)
  if (parts[1] ~ /^-+$/) next
  # the row under which the separator sits names the columns
  if (!header) { header = 1; print ".PP"; line(inline(parts[1]) ": " inline(parts[2])); next }
  print ".TP"
  line(inline(parts[1]))
  rest = parts[2]
  for (i = 3; i <= n; ++i) rest = rest "; " parts[i]
  line(inline(rest))
  next
}
{ header = 0 }
/^- / { print ".IP \\(bu 2"; line(inline(substr($0, 3))); next }
/^$/ { print ".PP"; next }
{ sub(/^[ \t]+/, ""); line(inline($0)) }
