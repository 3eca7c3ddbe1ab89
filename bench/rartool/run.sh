#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Extract (X) and print (P) times of Depak on archives of tens of MB, against bsdtar reading the
# same archive file and against the floor of writing the unpacked bytes; then Depak and bsdtar
# on archives of deep and many nested folders.
#   bench/rartool/run.sh [MB]      (default 40; N runs each, N=${BENCH_N:-5}; builds into build-bench/)
set -euo pipefail
cd "$(dirname "$0")/../.."
MB=${1:-40}
N=${BENCH_N:-5}
BUILD=${BUILD_DIR:-build-bench}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
FIX=${ZARN_FIXTURES_DIR:-$(pwd)/../shared/fixtures}/rar
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_BENCH=ON -DZARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target Depak rarbench_gen >/dev/null
DEPAK=$BUILD/bin/Depak
GEN=$BUILD/bin/rarbench_gen
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$GEN" "$FIX" "$WORK/arc" "$MB"

now() { date +%s.%N; }
# N wall-clock times of a command run in a fresh, empty folder; prints "median min max".
times() {
  local all=""
  for _ in $(seq "$N"); do
    rm -rf "$WORK/o" && mkdir "$WORK/o"
    local t0 t1
    t0=$(now)
    (cd "$WORK/o" && eval "$1") >/dev/null 2>&1 || true
    t1=$(now)
    all="$all $(echo "$t0 $t1" | awk '{print $2-$1}')"
  done
  echo $all | tr ' ' '\n' | sort -g | awk '{v[NR]=$1} END {printf "%.3f %.3f %.3f", v[int((NR+1)/2)], v[1], v[NR]}'
}
med() { echo "$1" | cut -d' ' -f1; }
spread() { echo "$1" | awk '{printf "%.3f-%.3f", $2, $3}'; }
ratio() { echo "$(med "$1") $(med "$2")" | awk '{printf "%.2f", $1/$2}'; }
tree_sum() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sha256sum | cut -c1-16); }
# True when the tree below $1 holds exactly the files the generator listed for archive $2.
as_listed() { [ "$(cd "$1" && find . -type f -printf '%P %s\n' | LC_ALL=C sort)" = "$(cat "$2.list")" ]; }
# A timing, or "wrong output" when the tree the last run left in $WORK/o is not the one expected.
timing_if() { if [ "$1" = ok ]; then echo "$(med "$2") ($(spread "$2"))"; else echo "wrong output"; fi; }

# volumes in order
volumes() {
  case $1 in
    *.part1.rar) ls -v "$WORK/arc/${1%.part1.rar}".part*.rar | xargs -n1 basename ;;
    *vol.rar) echo "$1"; ls "$WORK/arc/${1%.rar}".r[0-9][0-9] 2>/dev/null | xargs -r -n1 basename ;;
    *) echo "$1" ;;
  esac
}

echo "N=$N runs each: median (min-max) in seconds; ratio = bsdtar / Depak (below 1: Depak slower)"
printf '%-20s %6s %6s | %-19s %-19s %-19s %5s | %-19s %-19s %-19s %5s | %s\n' archive packMB unpMB \
  "floor X" "Depak X" "bsdtar X" ratio "floor P" "Depak P" "bsdtar P" ratio "bsdtar result"
for first in stored4.rar stored5.part1.rar packed4.rar packed4vol.rar packed5.rar packed5vol.part1.rar \
             solid4html.rar solid5.rar; do
  vols=""
  for v in $(volumes "$first"); do vols="$vols $WORK/arc/$v"; done
  pack=$(cat $vols | wc -c)
  # bsdtar does not find volumes itself: it reads them joined into one file beforehand.
  bsdin=$WORK/arc/$first
  if [ "$(echo $vols | wc -w)" -gt 1 ]; then
    bsdin=$WORK/joined.rar
    cat $vols > "$bsdin"
  fi
  # Depak's own output tree is the reference, and the source of the floor, once it holds the
  # files the generator wrote into the archive.
  rm -rf "$WORK/ref" && mkdir "$WORK/ref" && (cd "$WORK/ref" && "$DEPAK" X "$WORK/arc/$first" >/dev/null)
  if ! as_listed "$WORK/ref" "$WORK/arc/$first"; then
    printf '%-20s Depak X: wrong output\n' "$first"
    rm -f "$WORK/joined.rar"
    continue
  fi
  unp=$(du -sb "$WORK/ref" | cut -f1)
  ref=$(tree_sum "$WORK/ref")
  rm -rf "$WORK/bt" && mkdir "$WORK/bt" && (cd "$WORK/bt" && bsdtar -xf "$bsdin" >/dev/null 2>&1 || true)
  if [ "$(tree_sum "$WORK/bt")" = "$ref" ]; then verdict=correct; else verdict=wrong; fi

  fx=$(times "'$GEN' --copy-tree '$WORK/ref' .")
  dx=$(times "'$DEPAK' X '$WORK/arc/$first'")
  if [ "$(tree_sum "$WORK/o")" = "$ref" ]; then dxok=ok; else dxok=wrong; fi
  fp=$(times "'$GEN' --cat-tree '$WORK/ref' > /dev/null")
  dp=$(times "'$DEPAK' P '$WORK/arc/$first' > /dev/null")
  if [ "$verdict" = correct ]; then
    bx=$(times "bsdtar -xf '$bsdin'")
    bp=$(times "bsdtar -xOf '$bsdin' > /dev/null")
    bxs="$(med "$bx") ($(spread "$bx"))"; bps="$(med "$bp") ($(spread "$bp"))"
    rx=$(ratio "$bx" "$dx"); rp=$(ratio "$bp" "$dp")
    [ "$dxok" = ok ] || rx=-
  else
    bxs=-; bps=-; rx=-; rp=-
  fi
  rm -f "$WORK/joined.rar"
  printf '%-20s %6.1f %6.1f | %-19s %-19s %-19s %5s | %-19s %-19s %-19s %5s | %s\n' "$first" \
    "$(echo "$pack" | awk '{print $1/1048576}')" "$(echo "$unp" | awk '{print $1/1048576}')" \
    "$(med "$fx") ($(spread "$fx"))" "$(timing_if "$dxok" "$dx")" "$bxs" "$rx" \
    "$(med "$fp") ($(spread "$fp"))" "$(med "$dp") ($(spread "$dp"))" "$bps" "$rp" "$verdict"
done

# Folders: one member 1000 folders deep, 500 nested folder members (RAR 2.9 layout, stored).
"$GEN" --folders "$WORK/dirs"
echo
printf '%-16s | %-19s %-19s\n' archive "Depak X" "bsdtar X"
for a in deep1000.rar nested500.rar; do
  dx=$(times "'$DEPAK' X '$WORK/dirs/$a'")
  if as_listed "$WORK/o" "$WORK/dirs/$a"; then dxok=ok; else dxok=wrong; fi
  bx=$(times "bsdtar -xf '$WORK/dirs/$a'")
  if as_listed "$WORK/o" "$WORK/dirs/$a"; then bxok=ok; else bxok=wrong; fi
  printf '%-16s | %-19s %-19s\n' "$a" "$(timing_if "$dxok" "$dx")" "$(timing_if "$bxok" "$bx")"
done
