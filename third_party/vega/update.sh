#!/usr/bin/env bash
# Fetches the pinned chart libraries again from the npm registry and compares them with the
# vendored copies (exit 1 on a difference). With --write, replaces the copies and licences:
# change the versions below and in VERSIONS together.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for entry in vega@6.4.0:vega.min.js vega-lite@6.5.0:vega-lite.min.js vega-embed@7.5.0:vega-embed.min.js; do
  pkg=${entry%%:*}
  file=${entry#*:}
  name=${pkg%@*}
  (cd "$tmp" && npm pack --silent "$pkg" > /dev/null)
  mkdir -p "$tmp/$name" && tar -xzf "$tmp/$name"-*.tgz -C "$tmp/$name"
  if [ "${1:-}" = --write ]; then
    cp "$tmp/$name/package/build/$file" "$here/$file"
    cp "$tmp/$name/package/LICENSE" "$here/LICENSE.$name"
  elif cmp -s "$tmp/$name/package/build/$file" "$here/$file" &&
       cmp -s "$tmp/$name/package/LICENSE" "$here/LICENSE.$name"; then
    echo "$pkg: same as the vendored copy"
  else
    echo "$pkg: differs from the vendored copy" >&2
    status=1
  fi
done
exit $status
