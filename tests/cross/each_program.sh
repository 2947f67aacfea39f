# Sourced by the comparisons of a cross build's renders: runs the caller's function `program P`
# for every program at once (as many at a time as there are processors), each writing "ok" or
# what differs into $folder/result-P and its output into $folder/log-P, then says for each program
# whether it came out the same and fails unless all did.
#   each_program PROGRAMS WHAT
each_program() {
  local programs=$1 what=$2 jobs p equal=0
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
