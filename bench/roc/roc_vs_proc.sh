#!/usr/bin/env bash
# Times `kelvara-report --json --roc` on a CSV of 1,000,000 patients (half
# with the disorder), process start and reading included, against R's pROC
# (roc + ci.auc + coords("best") on the same data already in memory), or
# against 0.64 s when R with pROC is missing; goal: at least 5 times as fast.
# Then the peak memory of the command on 10,000,000 patients, per patient.
# Usage: bench/roc/roc_vs_proc.sh path/to/kelvara-report [work folder]
set -euo pipefail
report=${1:?usage: roc_vs_proc.sh path/to/kelvara-report [work folder]}
work=${2:-${TMPDIR:-/tmp}/kelvara-roc-bench}
mkdir -p "$work"

make_csv() {  # rows, file
  awk -v n="$1" 'BEGIN { srand(29); print "disease,marker";
    for (i = 0; i < n; i++) { s = i % 2;
      u = rand(); v = rand(); z = sqrt(-2 * log(1 - u)) * cos(6.283185307179586 * v);
      printf "%d,%.3f\n", s, z + s } }' > "$2"
}

csv="$work/roc-1e6.csv"
[ -s "$csv" ] || make_csv 1000000 "$csv"

best=1e9
for _ in 1 2 3 4 5; do
  start=$(date +%s.%N)
  "$report" --json --roc "$csv" > /dev/null
  end=$(date +%s.%N)
  best=$(awk -v a="$best" -v b="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
             'BEGIN { print (b < a ? b : a) }')
done
echo "kelvara-report --json --roc, 1,000,000 rows: best of 5 $best s"

proc=0.64
if command -v Rscript > /dev/null && Rscript -e 'suppressMessages(library(pROC))' 2> /dev/null; then
  proc=$(Rscript -e 'suppressMessages(library(pROC)); d <- read.csv(commandArgs(TRUE)[1]);
    t <- min(sapply(1:3, function(i) system.time({
      r <- roc(d$disease, d$marker, levels = c(0, 1), direction = "<", quiet = TRUE);
      ci.auc(r, method = "delong"); coords(r, "best") })[["elapsed"]]));
    cat(t)' "$csv")
  echo "pROC roc + ci.auc + coords(best), data in memory: best of 3 $proc s"
else
  echo "R with pROC not found: against pROC's 0.64 s"
fi
awk -v k="$best" -v p="$proc" 'BEGIN { printf "ratio pROC / kelvara-report: %.1f (goal >= 5)\n", p / k }'

big="$work/roc-1e7.csv"
[ -s "$big" ] || make_csv 10000000 "$big"
if [ -x /usr/bin/time ]; then
  kb=$(/usr/bin/time -f %M "$report" --json --roc "$big" 2>&1 > /dev/null | tail -1)
  awk -v kb="$kb" 'BEGIN { printf "10,000,000 rows: peak memory %.0f MB, %.1f bytes per patient\n",
    kb / 1024, kb * 1024 / 1e7 }'
else
  "$report" --json --roc "$big" > /dev/null && echo "10,000,000 rows: done (no /usr/bin/time for memory)"
fi
