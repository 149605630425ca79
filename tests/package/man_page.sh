#!/usr/bin/env bash
# The man page formats without a single warning, both through groff's own
# strict checks and the way lintian runs man on it, has the sections a
# reader looks for, and documents every switch the README's switch table
# lists.
# Usage: man_page.sh SOURCE_DIR
set -euo pipefail
src=$1
page=$src/docs/vesk.1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null) || fail "groff ended with an error"
[ -z "$warnings" ] || fail "groff -man -ww -z warns: $warnings"

# As lintian's manpage checks call it.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  fail "man ended with an error"
[ -z "$warnings" ] || fail "man --warnings warns: $warnings"

# The whatis line: "vesk \- description", as mandb and lintian read it.
whatis=$(grep -A1 '^\.SH NAME$' "$page" | tail -1)
[[ $whatis == 'vesk \- '[a-z]* ]] || fail "the NAME line is not 'vesk \\- ...'"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" SIGNALS "SERVING READERS"; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done

text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text")
# Switches from the README's table rows: | `--ascii` | ... or | `--help`, `/h`, ... |
switches=$(sed -n '/^## Switches/,/^## /p' "$src/README.md" | grep '^| `' | cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`')
[ -n "$switches" ] || fail "no switches found in the README's table"
for switch in $switches; do
  grep -qE "(^|[ ,])${switch}([ ,]|$)" <<<"$options" || fail "switch $switch is not in OPTIONS"
done
environment=$(sed -n '/^ENVIRONMENT/,/^[A-Z]/p' <<<"$text")
for variable in TMPDIR LC_ALL LC_CTYPE LANG TERM; do
  grep -qw "$variable" <<<"$environment" || fail "ENVIRONMENT does not name $variable"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "man page: all checks passed"
