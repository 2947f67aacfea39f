# Sourced by the comparisons: runs the caller's program function for every program, as many at once
# as there are processors, each leaving "ok" or what differs in FOLDER/result-P and its output in
# FOLDER/log-P; then tells each program's outcome and the count, and fails unless all are equal.
#   every_program FOLDER PROGRAMS WHAT
every_program() {
  local folder=$1 programs=$2 what=$3 jobs p equal=0
  jobs=$(nproc)
  for ((p = 0; p < programs; p++)); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    program "$p" >"$folder/log-$p" 2>&1 &
  done
  wait || true

  for ((p = 0; p < programs; p++)); do
    if [ "$(cat "$folder/result-$p" 2>/dev/null)" = ok ]; then
      echo "program $p: the same bytes"
      equal=$((equal + 1))
    else
      echo "program $p differs:"
      sed 's/^/  /' "$folder/result-$p" "$folder/log-$p" 2>/dev/null || echo "  (no result)"
    fi
  done
  echo "$equal of $programs programs render the same bytes $what"
  [ "$equal" -eq "$programs" ]
}
