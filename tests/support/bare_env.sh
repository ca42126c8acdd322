#!/usr/bin/env bash
# Runs a test with only what every machine has: PATH, HOME, TMPDIR and the
# sanitizers' options. Whatever else it needs (session bus, display, runtime
# folder, locale, sound server) the test sets up itself, so that it passes or
# fails alike on a developer's desktop and on a fresh machine.
# Usage: bare_env.sh COMMAND [ARGS...]
exec env -i PATH="${PATH:-/usr/bin:/bin}" HOME="${HOME:-/}" ${TMPDIR:+TMPDIR="$TMPDIR"} \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"
