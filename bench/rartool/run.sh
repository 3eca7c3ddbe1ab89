#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Depak against its peers, process against process (runs interleaved, A B A B ..., ratio taken
# pair by pair): extract (X) and print (P) of archives of tens of MB against
# `bsdtar -xf`/`-xOf` and `unar` (when installed), each reading the same archive; the start of
# small archives; then archives of deep and many nested folders. Every figure: N, median and
# range (min-max); the ratio is Depak / peer (below 1: Depak faster); peak memory (MiB) of both.
#   bench/rartool/run.sh [MB]      (default 40; N=${BENCH_N:-5} runs each, ${BENCH_N_SMALL:-30} for
#                                   small archives; builds into build-bench/)
set -euo pipefail
cd "$(dirname "$0")/../.."
MB=${1:-40}
N=${BENCH_N:-5}
NSMALL=${BENCH_N_SMALL:-30}
BUILD=${BUILD_DIR:-build-bench}
case $BUILD in /*) ;; *) BUILD=$(pwd)/$BUILD ;; esac
FIX=${ZARN_FIXTURES_DIR:-$(pwd)/../shared/fixtures}/rar
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_BENCH=ON -DZARN_BUILD_TESTS=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target Depak rarbench_gen >/dev/null
DEPAK=$BUILD/bin/Depak
GEN=$BUILD/bin/rarbench_gen
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$GEN" "$FIX" "$WORK/arc" "$MB"
HAVE_UNAR=$(command -v unar >/dev/null && echo 1 || echo 0)

# A against B (each one shell command, run in $WORK), n times each in turn: prints
# "A_median A_min A_max B_median B_min B_max ratio_median ratio_min ratio_max" of wall seconds,
# then the largest peak resident memory of A and of B in MiB, as GNU time reports it for the
# command (its shell execs the program; a child forked from python would start at python's size).
fb() {
  (cd "$WORK" && python3 - "$1" "$2" "$3" <<'PY'
import statistics, subprocess, sys, time
n, a, b = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def run(cmd):
    t = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.txt", "sh", "-c", cmd],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    t = time.perf_counter() - t
    with open("peak.txt") as f:
        return t, int(f.read().split()[-1]) / 1024
ta, tb, ma, mb = [], [], [], []
for _ in range(n):
    t, m = run(a); ta.append(t); ma.append(m)
    t, m = run(b); tb.append(t); mb.append(m)
r = [x / y for x, y in zip(ta, tb)]
print(*(f"{f(v):.6f}" for v in (ta, tb, r) for f in (statistics.median, min, max)), f"{max(ma):.1f}", f"{max(mb):.1f}")
PY
  )
}
# "A MiB / B MiB" of the peak memory fields of an fb line.
mem() { echo "$1" | awk '{printf "%s/%s", $10, $11}'; }
# "median (min-max)" of fields i, i+1, i+2 of an fb line.
fig() { echo "$1" | awk -v i="$2" '{printf "%.3f (%.3f-%.3f)", $i, $(i+1), $(i+2)}'; }
rat() { echo "$1" | awk '{printf "%.2f (%.2f-%.2f)", $7, $8, $9}'; }
# The files' bytes without their names: unar writes the '\\' of names from Unix hosts as '_'.
content_sum() { (cd "$1" && find . -type f -print0 | xargs -0 -r sha256sum | cut -c1-64 | sort | sha256sum | cut -c1-16); }
tree_sum() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sha256sum | cut -c1-16); }
# True when the tree below $1 holds exactly the files the generator listed for archive $2.
as_listed() { [ "$(cd "$1" && find . -type f -printf '%P %s\n' | LC_ALL=C sort)" = "$(cat "$2.list")" ]; }
# volumes in order
volumes() {
  case $1 in
    *.part1.rar) ls -v "$WORK/arc/${1%.part1.rar}".part*.rar | xargs -n1 basename ;;
    *vol.rar) echo "$1"; ls "$WORK/arc/${1%.rar}".r[0-9][0-9] 2>/dev/null | xargs -r -n1 basename ;;
    *) echo "$1" ;;
  esac
}

# A command run in a fresh, empty folder o (the removal of the last run's tree is timed with
# it, alike for every command). The paths below $WORK hold no blanks, so no quotes are needed.
fresh() { echo "rm -rf $1 && mkdir $1 && cd $1 && exec $2"; }

echo "N=$N runs each (small archives: $NSMALL): wall seconds, median (min-max); ratio = Depak / peer"
printf '%-20s %6s %6s | %-4s | %-21s %-21s %-17s %-11s | %-21s %-17s %-11s\n' archive packMB unpMB cmd \
  "Depak" "bsdtar" "ratio" "MiB D/b" "unar" "ratio" "MiB D/u"
row() { # archive pack unp cmd depak-cmd bsdtar-cmd unar-cmd bsdtar-ok unar-ok n floor-cmd
  local b="-" rb="-" u="-" ru="-" d="" mb="-" mu="-" line
  if [ "$8" = ok ]; then
    line=$(fb "${10}" "$5" "$6"); d=$(fig "$line" 1); b=$(fig "$line" 4); rb=$(rat "$line"); mb=$(mem "$line")
  fi
  if [ "$9" = ok ]; then
    line=$(fb "${10}" "$5" "$7"); [ -n "$d" ] || d=$(fig "$line" 1); u=$(fig "$line" 4); ru=$(rat "$line")
    mu=$(mem "$line")
  fi
  if [ -z "$d" ]; then # no peer wrote the right tree: Depak against the floor
    line=$(fb "${10}" "$5" "${11}"); d=$(fig "$line" 1); b="floor $(fig "$line" 4)"; rb=$(rat "$line")
  fi
  [ "$8" = ok ] || b="wrong output"
  [ "$9" = ok ] || { [ "$HAVE_UNAR" = 1 ] && u="wrong output"; }
  printf '%-20s %6s %6s | %-4s | %-21s %-21s %-17s %-11s | %-21s %-17s %-11s\n' "$1" "$2" "$3" "$4" "$d" "$b" "$rb" "$mb" "$u" "$ru" "$mu"
}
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
  # Depak's own output tree is the reference once it holds the files the generator wrote.
  rm -rf "$WORK/ref" && mkdir "$WORK/ref" && (cd "$WORK/ref" && "$DEPAK" X "$WORK/arc/$first" >/dev/null)
  if ! as_listed "$WORK/ref" "$WORK/arc/$first"; then
    printf '%-20s Depak X: wrong output\n' "$first"
    rm -f "$WORK/joined.rar"
    continue
  fi
  unp=$(du -sb "$WORK/ref" | cut -f1)
  ref=$(tree_sum "$WORK/ref")
  rm -rf "$WORK/bt" && mkdir "$WORK/bt" && (cd "$WORK/bt" && bsdtar -xf "$bsdin" >/dev/null 2>&1 || true)
  if [ "$(tree_sum "$WORK/bt")" = "$ref" ]; then bok=ok; else bok=wrong; fi
  uok=none
  if [ "$HAVE_UNAR" = 1 ]; then
    rm -rf "$WORK/ut" && mkdir "$WORK/ut" && (cd "$WORK/ut" && unar -q -f -D "$WORK/arc/$first" >/dev/null 2>&1 || true)
    if [ "$(content_sum "$WORK/ut")" = "$(content_sum "$WORK/ref")" ]; then uok=ok; else uok=wrong; fi
  fi
  packmb=$(echo "$pack" | awk '{printf "%.1f", $1/1048576}')
  unpmb=$(echo "$unp" | awk '{printf "%.1f", $1/1048576}')
  arc="$WORK/arc/$first"
  row "$first" "$packmb" "$unpmb" X "$(fresh oa "$DEPAK X $arc >/dev/null")" "$(fresh ob "bsdtar -xf $bsdin")" \
    "$(fresh ob "unar -q -f -D $arc >/dev/null")" "$bok" "$uok" "$N" "$(fresh ob "$GEN --copy-tree $WORK/ref .")"
  row "" "" "" P "exec $DEPAK P $arc >/dev/null" "exec bsdtar -xOf $bsdin >/dev/null" \
    "exec unar -q -o - $arc >/dev/null" "$bok" "$uok" "$N" "exec $GEN --cat-tree $WORK/ref >/dev/null"
  # Depak's X must have left the reference tree.
  if [ "$(tree_sum "$WORK/oa")" != "$ref" ]; then printf '%-20s Depak X in the timed runs: wrong output\n' "$first"; fi
  rm -f "$WORK/joined.rar"
done

# The start: small real archives, where the time is that of loading and setting up.
echo
for a in la-rar4-basic.rar la-rar5-multi.rar; do
  arc="$FIX/$a"
  row "$a" "$(du -b "$arc" | awk '{printf "%.3f", $1/1048576}')" "" X "$(fresh oa "$DEPAK X $arc >/dev/null")" \
    "$(fresh ob "bsdtar -xf $arc")" "$(fresh ob "unar -q -f -D $arc >/dev/null")" ok "$([ "$HAVE_UNAR" = 1 ] && echo ok || echo none)" "$NSMALL"
  row "" "" "" P "exec $DEPAK P $arc >/dev/null" "exec bsdtar -xOf $arc >/dev/null" \
    "exec unar -q -o - $arc >/dev/null" ok "$([ "$HAVE_UNAR" = 1 ] && echo ok || echo none)" "$NSMALL"
done

# Folders: one member 1000 folders deep, 500 nested folder members (RAR 2.9 layout, stored).
"$GEN" --folders "$WORK/dirs"
echo
printf '%-16s | %-21s %-21s %-17s\n' archive "Depak X" "bsdtar X" ratio
for a in deep1000.rar nested500.rar; do
  arc="$WORK/dirs/$a"
  rm -rf "$WORK/bt" && mkdir "$WORK/bt" && (cd "$WORK/bt" && bsdtar -xf "$arc" >/dev/null 2>&1 || true)
  line=$(fb "$N" "$(fresh oa "$DEPAK X $arc >/dev/null")" "$(fresh ob "bsdtar -xf $arc")")
  if as_listed "$WORK/oa" "$arc"; then d=$(fig "$line" 1); else d="wrong output"; fi
  if as_listed "$WORK/bt" "$arc"; then b=$(fig "$line" 4); r=$(rat "$line"); else b="wrong output"; r=-; fi
  printf '%-16s | %-21s %-21s %-17s\n' "$a" "$d" "$b" "$r"
done
