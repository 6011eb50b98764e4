#!/bin/sh
# test_env.sh <command...>: runs one CTest entry in a folder of its own under
# $PAVENTO_TEST_ROOT (else $TMPDIR/pavento-tests), made afresh: its settings store (PAVENTO_HOME), its
# temporary files (TMPDIR), its per-user configuration (XDG_CONFIG_HOME, HOME)
# and its working folder. Entries running at once never share a file, and
# none reaches the user's own settings. The folder goes when the command
# passes (or is skipped) and stays, named on stderr, when it fails.
root=${PAVENTO_TEST_ROOT:-${TMPDIR:-/tmp}/pavento-tests}
mkdir -p "$root" || exit 1
dir=$(mktemp -d "$root/XXXXXXXX") && chmod 755 "$dir" || exit 1
mkdir "$dir/home" "$dir/tmp" "$dir/config" "$dir/user" "$dir/work" || exit 1
PAVENTO_HOME=$dir/home TMPDIR=$dir/tmp XDG_CONFIG_HOME=$dir/config HOME=$dir/user
export PAVENTO_HOME TMPDIR XDG_CONFIG_HOME HOME
cd "$dir/work" || exit 1
"$@"
rc=$?
if [ "$rc" = 0 ] || [ "$rc" = 77 ]; then
  rm -rf "$dir"
else
  echo "test_env.sh: exit $rc; the test's folders are kept in $dir" >&2
fi
exit "$rc"
