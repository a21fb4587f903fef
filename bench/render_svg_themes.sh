#!/bin/sh
# render_svg_themes.sh OUT THEME_DIR...: each SVG icon theme's application,
# place and mime-type icons drawn as PNG files at the size of the folder
# that holds them (a theme's own drawing for that size), into OUT/<theme>
# with the theme's folders kept, for vorn-icon-themes, which reads PNG
# files only. Scalable drawings are drawn at 256 pixels; @2x and symbolic
# folders are left out; a drawing rsvg-convert cannot draw is named on
# stderr and left out. Needs rsvg-convert (Debian's librsvg2-bin).
# The inner script of xargs expands its own variables: its single quotes
# are meant.
# shellcheck disable=SC2016
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 OUT THEME_DIR..." >&2
    exit 2
fi
command -v rsvg-convert >/dev/null || {
    echo "$0: rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 2
}
out=$1
shift
jobs=$(nproc)
for theme in "$@"; do
    name=$(basename "$theme")
    # Every SVG file (a link too, as a theme names one drawing under many
    # names) under a context the harness reads, with its size from the
    # first folder of the path that is one.
    (cd "$theme" && find -L . -name '*.svg' \( -path '*/apps/*' -o -path '*/places/*' \
        -o -path '*/mimetypes/*' \) ! -path '*@*' ! -path '*symbolic*') |
        while IFS= read -r file; do
            size=$(printf '%s\n' "$file" | tr '/' '\n' |
                sed -n 's/^\([0-9][0-9]*\)\(x[0-9][0-9]*\)\{0,1\}$/\1/p; s/^scalable$/256/p' | head -n 1)
            [ -n "$size" ] || continue
            dir=$(dirname "$file" | sed 's|/scalable|/256|')
            printf '%s\t%s\t%s\n' "$file" "$size" "$dir"
        done |
        THEME=$theme OUT=$out/$name xargs -d '\n' -P "$jobs" -n 64 sh -c '
            for line; do
                file=$(printf "%s" "$line" | cut -f 1)
                size=$(printf "%s" "$line" | cut -f 2)
                dir=$(printf "%s" "$line" | cut -f 3)
                target="$OUT/$dir/$(basename "$file" .svg).png"
                [ -e "$target" ] && continue
                mkdir -p "$OUT/$dir"
                if ! rsvg-convert -w "$size" -h "$size" -o "$target" "$THEME/$file" 2>/dev/null; then
                    rm -f "$target"
                    echo "$0: $THEME/$file: cannot be drawn, left out" >&2
                fi
            done' "$0"
    echo "$name: $(find "$out/$name" -name '*.png' | wc -l) PNG files" >&2
done
