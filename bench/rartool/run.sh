#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Extract (X) and print (P) throughput of Depak on archives of tens of MB, against the floor of
# reading and writing the same bytes (cat) and against bsdtar where bsdtar unpacks correctly.
#   bench/rartool/run.sh [MB]      (default 40; builds into build-bench/)
set -euo pipefail
cd "$(dirname "$0")/../.."
MB=${1:-40}
BUILD=${BUILD_DIR:-build-bench}
FIX=${ZARN_FIXTURES_DIR:-$(pwd)/../shared/fixtures}/rar
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_BENCH=ON -DZARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target Depak rarbench_gen >/dev/null
DEPAK=$(pwd)/$BUILD/bin/Depak
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/rarbench_gen" "$FIX" "$WORK/arc" "$MB"

now() { date +%s.%N; }
# best of three wall-clock times of a command run in a fresh folder
best() {
  local b=""
  for _ in 1 2 3; do
    rm -rf "$WORK/o" && mkdir "$WORK/o"
    local t0 t1
    t0=$(now)
    (cd "$WORK/o" && eval "$1") >/dev/null 2>&1 || true
    t1=$(now)
    b=$(echo "$t0 $t1 $b" | awk '{d=$2-$1; if ($3=="" || d<$3) print d; else print $3}')
  done
  echo "$b"
}
tree_sum() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sha256sum | cut -c1-16); }

printf '%-18s %8s %8s | %7s %7s %7s %6s | %7s %7s %7s %6s | %s\n' archive packMB unpMB \
  floorX depakX bsdX ratio floorP depakP bsdP ratio "bsdtar result"
# volumes in order
volumes() {
  case $1 in
    *.part1.rar) ls -v "$WORK/arc/${1%.part1.rar}".part*.rar | xargs -n1 basename ;;
    *vol.rar) echo "$1"; ls "$WORK/arc/${1%.rar}".r[0-9][0-9] 2>/dev/null | xargs -r -n1 basename ;;
    *) echo "$1" ;;
  esac
}
for first in stored4.rar stored5.part1.rar packed4.rar packed4vol.rar packed5.rar packed5vol.part1.rar \
             solid4html.rar solid5.rar; do
  vols_of=$(volumes "$first" | tr '\n' ' ')
  set -- $vols_of
  first=$1
  vols=""
  for v in "$@"; do vols="$vols $WORK/arc/$v"; done
  pack=$(cat $vols | wc -c)
  # Depak's own output tree is the reference.
  rm -rf "$WORK/ref" && mkdir "$WORK/ref" && (cd "$WORK/ref" && "$DEPAK" X "$WORK/arc/$first" >/dev/null)
  unp=$(du -sb "$WORK/ref" | cut -f1)
  ref=$(tree_sum "$WORK/ref")
  rm -rf "$WORK/bt" && mkdir "$WORK/bt" && (cd "$WORK/bt" && cat $vols | bsdtar -xf - >/dev/null 2>&1 || true)
  if [ "$(tree_sum "$WORK/bt")" = "$ref" ]; then verdict=correct; else verdict=wrong; fi

  fx=$(best "cat $vols > floor.bin")
  dx=$(best "'$DEPAK' X '$WORK/arc/$first'")
  fp=$(best "cat $vols > /dev/null")
  dp=$(best "'$DEPAK' P '$WORK/arc/$first' > /dev/null")
  if [ "$verdict" = correct ]; then
    bx=$(best "cat $vols | bsdtar -xf -")
    bp=$(best "cat $vols | bsdtar -xOf - > /dev/null")
    rx=$(echo "$bx $dx" | awk '{printf "%.2f", $1/$2}')
    rp=$(echo "$bp $dp" | awk '{printf "%.2f", $1/$2}')
    bx=$(echo "$bx" | awk '{printf "%.3f", $1}')
    bp=$(echo "$bp" | awk '{printf "%.3f", $1}')
  else
    bx=-; bp=-; rx=-; rp=-
  fi
  printf '%-18s %8.1f %8.1f | %7.3f %7.3f %7s %6s | %7.3f %7.3f %7s %6s | %s\n' "$first" \
    "$(echo "$pack" | awk '{print $1/1048576}')" "$(echo "$unp" | awk '{print $1/1048576}')" \
    "$fx" "$dx" "$bx" "$rx" "$fp" "$dp" "$bp" "$rp" "$verdict"
done
echo "times in seconds, best of 3; ratio = bsdtar time / Depak time (above 1: Depak faster)"
