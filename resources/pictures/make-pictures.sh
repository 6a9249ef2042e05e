#!/usr/bin/env bash
# Draws Kelvara's artwork from scratch and writes it beside this script:
#
#   resources/pictures/Kelvara.jpg       banner, 374 x 46, JPEG
#   resources/pictures/Question36.jpg    question mark that opens the help, 19 x 30, JPEG
#   resources/pictures/YesNoMedium.png   2 x 2 decision-table emblem for the About window, 178 x 178, PNG
#   resources/icons/kelvara.svg          application icon, scalable
#   resources/icons/hicolor/scalable/apps/kelvara.svg            copy of the icon
#   resources/icons/hicolor/<N>x<N>/apps/kelvara.png             N = 16 22 24 32 48 64 128 256
#
# Needs: bash, ImageMagick (`convert`, or `magick` from version 7), rsvg-convert
# (Debian package librsvg2-bin) and the DejaVu fonts (fonts-dejavu-core), e.g.
#   apt-get install imagemagick librsvg2-bin fonts-dejavu-core
#
# The build does not run this script: the files it writes are committed and
# those are what the program uses. Run it again after changing the artwork:
#   bash resources/pictures/make-pictures.sh
# Its output does not depend on the time of the run (no metadata, no
# timestamps), so an unchanged script gives unchanged files on the same tools.
#
# Copyright the Kelvara developers.

set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pictures=$here
icons=$(cd "$here/.." && pwd)/icons

die() { echo "make-pictures.sh: $*" >&2; exit 1; }

if command -v magick >/dev/null 2>&1; then
  im=(magick)
elif command -v convert >/dev/null 2>&1; then
  im=(convert)
else
  die "ImageMagick is missing (apt-get install imagemagick)"
fi
command -v rsvg-convert >/dev/null 2>&1 || die "rsvg-convert is missing (apt-get install librsvg2-bin)"

# DejaVu Sans and DejaVu Sans Bold, by file so that the drawing never falls
# back on whatever font the machine happens to prefer.
font_file() {
  local name=$1 file=/usr/share/fonts/truetype/dejavu/$2
  if [ ! -r "$file" ] && command -v fc-match >/dev/null 2>&1; then
    file=$(fc-match -f '%{file}' "$name")
    case "$file" in *DejaVu*) ;; *) file= ;; esac
  fi
  [ -n "$file" ] && [ -r "$file" ] || die "font $name is missing (apt-get install fonts-dejavu-core)"
  printf '%s\n' "$file"
}
sans=$(font_file 'DejaVu Sans:style=Book' DejaVuSans.ttf)
sans_bold=$(font_file 'DejaVu Sans:style=Bold' DejaVuSans-Bold.ttf)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Colours, shared by every picture.
navy='#1F3F66'       # the word mark and the test signs
steel='#4F7BA8'      # secondary text
link='#2A5C92'       # the question mark
tile_top='#3A78B8'   # gradient of the icon tile and of the agreeing cells
tile_bottom='#1D4672'

# Options that keep the files free of metadata and time stamps.
no_meta=(-strip +set date:create +set date:modify +set date:timestamp)
png_out=(-define png:exclude-chunks=date,time -define png:compression-level=9)
jpeg_out=(-sampling-factor 1x1 -quality 92 -interlace none)

# --- the application icon --------------------------------------------------
# A rounded blue tile holding a 2 x 2 table: the two cells where test and
# truth agree are white with a check mark, the two where they disagree are
# translucent with a cross. Coordinates are multiples of 8 so that the edges
# fall on whole pixels at 32, 64, 128 and 256.
mkdir -p "$icons/hicolor/scalable/apps"
cat >"$icons/kelvara.svg" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Kelvara</title>
  <!-- Kelvara application icon. Copyright the Kelvara developers. -->
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="$tile_top"/>
      <stop offset="1" stop-color="$tile_bottom"/>
    </linearGradient>
  </defs>
  <rect x="8" y="8" width="240" height="240" rx="48" fill="url(#tile)"/>
  <rect x="9" y="9" width="238" height="238" rx="47" fill="none" stroke="#12345A" stroke-opacity="0.45" stroke-width="2"/>
  <!-- the 2 x 2 table: agreements on the diagonal, disagreements off it -->
  <rect x="48" y="48" width="72" height="72" rx="10" fill="#FFFFFF"/>
  <rect x="136" y="136" width="72" height="72" rx="10" fill="#FFFFFF"/>
  <rect x="136" y="48" width="72" height="72" rx="10" fill="#FFFFFF" fill-opacity="0.22"/>
  <rect x="48" y="136" width="72" height="72" rx="10" fill="#FFFFFF" fill-opacity="0.22"/>
  <g fill="none" stroke="#1F4E80" stroke-width="12" stroke-linecap="round" stroke-linejoin="round">
    <path d="M66 86 l13 13 l25 -29"/>
    <path d="M154 174 l13 13 l25 -29"/>
  </g>
  <g fill="none" stroke="#FFFFFF" stroke-opacity="0.85" stroke-width="10" stroke-linecap="round">
    <path d="M159 71 l26 26 M185 71 l-26 26"/>
    <path d="M71 159 l26 26 M97 159 l-26 26"/>
  </g>
</svg>
EOF
cp "$icons/kelvara.svg" "$icons/hicolor/scalable/apps/kelvara.svg"

# Below 32 pixels the marks would be a smudge: the small sizes keep the tile
# and the four cells only, each laid out on whole pixels for its own size.
#   small_icon SIZE TILE_FROM TILE_TO TILE_RADIUS CELL1_FROM CELL1_TO CELL2_FROM CELL2_TO CELL_RADIUS
small_icon() {
  local n=$1 t0=$2 t1=$3 tr=$4 a=$5 b=$6 c=$7 d=$8 cr=$9
  cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="$n" height="$n" viewBox="0 0 $n $n">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="$tile_top"/>
      <stop offset="1" stop-color="$tile_bottom"/>
    </linearGradient>
  </defs>
  <rect x="$t0" y="$t0" width="$((t1 - t0))" height="$((t1 - t0))" rx="$tr" fill="url(#tile)"/>
  <rect x="$a" y="$a" width="$((b - a))" height="$((b - a))" rx="$cr" fill="#FFFFFF"/>
  <rect x="$c" y="$c" width="$((d - c))" height="$((d - c))" rx="$cr" fill="#FFFFFF"/>
  <rect x="$c" y="$a" width="$((d - c))" height="$((b - a))" rx="$cr" fill="#FFFFFF" fill-opacity="0.3"/>
  <rect x="$a" y="$c" width="$((b - a))" height="$((d - c))" rx="$cr" fill="#FFFFFF" fill-opacity="0.3"/>
</svg>
EOF
}
small_icon 16 1 15 3 3 7 9 13 0.5 >"$work/icon16.svg"
small_icon 22 1 21 4 4 10 12 18 1 >"$work/icon22.svg"
small_icon 24 1 23 4.5 4 11 13 20 1 >"$work/icon24.svg"

for n in 16 22 24 32 48 64 128 256; do
  dir=$icons/hicolor/${n}x${n}/apps
  mkdir -p "$dir"
  if [ -f "$work/icon$n.svg" ]; then
    rsvg-convert "$work/icon$n.svg" -o "$work/icon$n.png"
  else
    rsvg-convert -w "$n" -h "$n" "$icons/kelvara.svg" -o "$work/icon$n.png"
  fi
  "${im[@]}" "$work/icon$n.png" "${no_meta[@]}" "${png_out[@]}" "PNG32:$dir/kelvara.png"
done

# --- the banner ---------------------------------------------------------------
# The icon at 30 pixels, the word mark, and a two-line tag line on the right,
# all above y = 32: the main window writes a small credit line over the
# bottom of the banner, so that band stays white.
rsvg-convert -w 30 -h 30 "$icons/kelvara.svg" -o "$work/mark30.png"
"${im[@]}" -size 374x46 xc:white \
  "$work/mark30.png" -geometry +8+3 -composite \
  -font "$sans_bold" -pointsize 27 -fill "$navy" -annotate +46+29 'Kelvara' \
  -font "$sans" -pointsize 11 -fill "$steel" -gravity northeast \
  -annotate +10+5 'Diagnostic test efficiency' \
  -annotate +10+18 '2 × 2 table calculator' \
  "${no_meta[@]}" "${jpeg_out[@]}" "JPEG:$pictures/Kelvara.jpg"

# --- the question mark --------------------------------------------------------
"${im[@]}" -size 19x30 xc:white \
  -font "$sans_bold" -pointsize 33 -fill "$link" -gravity center -annotate +0+1 '?' \
  "${no_meta[@]}" -sampling-factor 1x1 -quality 95 -interlace none "JPEG:$pictures/Question36.jpg"

# --- the About emblem ---------------------------------------------------------
# The 2 x 2 table itself: true state across the top (present, absent), test
# result down the side (+, -); a check where they agree, a cross where not.
cat >"$work/yesno.svg" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="178" height="178" viewBox="0 0 178 178">
  <defs>
    <linearGradient id="agree" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="$tile_top"/>
      <stop offset="1" stop-color="$tile_bottom"/>
    </linearGradient>
  </defs>
  <rect x="1.5" y="1.5" width="175" height="175" rx="18" fill="#F4F8FC" stroke="#C5D8EC" stroke-width="1"/>
  <g font-family="DejaVu Sans" font-weight="bold" fill="$steel" text-anchor="middle">
    <text x="71" y="31" font-size="12">present</text>
    <text x="137" y="31" font-size="12">absent</text>
    <text x="25" y="79" font-size="22" fill="$navy">+</text>
    <text x="25" y="145" font-size="22" fill="$navy">&#8722;</text>
  </g>
  <rect x="42" y="42" width="58" height="58" rx="9" fill="url(#agree)"/>
  <rect x="108" y="108" width="58" height="58" rx="9" fill="url(#agree)"/>
  <rect x="108.5" y="42.5" width="57" height="57" rx="8.5" fill="#E3EDF8" stroke="#B9D0E8"/>
  <rect x="42.5" y="108.5" width="57" height="57" rx="8.5" fill="#E3EDF8" stroke="#B9D0E8"/>
  <g fill="none" stroke="#FFFFFF" stroke-width="8" stroke-linecap="round" stroke-linejoin="round">
    <path d="M57 72 l10 10 l19 -22"/>
    <path d="M123 138 l10 10 l19 -22"/>
  </g>
  <g fill="none" stroke="#7E9FC4" stroke-width="7" stroke-linecap="round">
    <path d="M127 61 l20 20 M147 61 l-20 20"/>
    <path d="M61 127 l20 20 M81 127 l-20 20"/>
  </g>
</svg>
EOF
rsvg-convert "$work/yesno.svg" -o "$work/yesno.png"
"${im[@]}" "$work/yesno.png" "${no_meta[@]}" "${png_out[@]}" "PNG32:$pictures/YesNoMedium.png"

echo "make-pictures.sh: wrote the pictures in $pictures and the icons in $icons"
