# Checks of the pavento program, sourced by the *_test.sh scripts: a
# temporary work folder with PAVENTO_HOME in it, and the helpers below.
# Each command's output lands in $work/out and $work/err.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PAVENTO_HOME=$work/home
fails=0

fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  fails=$((fails + 1))
}
# run <expected exit code> <what> <command...>
run() {
  local want=$1 what=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$want" ] || fail "$what: exit $got, expected $want"
  if [ "$want" = 2 ] && [ "$(wc -l <"$work/err")" != 1 ]; then fail "$what: not a one-line message"; fi
}
has() { grep -qF -- "$2" "$work/$1" || fail "$1 lacks: $2"; }
lacks() { ! grep -qF -- "$2" "$work/$1" || fail "$1 has: $2"; }
# out_is <text>: stdout is exactly the text (printf escapes allowed)
out_is() {
  local want
  want=$(printf "$1")
  [ "$(cat "$work/out")" = "$want" ] || fail "stdout is not: $1"
}
# the value of a column in the last payout printed
money() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$work/out"; }
is_money() {
  local got
  got=$(money "$1")
  [ "$got" = "$2" ] || fail "$1 is \"$got\", expected $2"
}
# finish <message>: exits 1 when a check failed, else prints the message.
finish() {
  if [ "$fails" != 0 ]; then
    echo "$fails check(s) failed"
    exit 1
  fi
  echo "$1"
}
