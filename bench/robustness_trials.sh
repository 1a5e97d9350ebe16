#!/usr/bin/env bash
# Trials of the index as one unit, as a hostile user runs the programs: two
# runs in one working folder, two sharded writers of one index from two
# working folders, marlet beside tarnix in one folder, tarnix killed with SIGKILL at random moments
# (one document index and shards), readers during a rebuild, a full disk on a
# small tmpfs (as root) and a failed run's scratch files. Each trial runs
# RUNS times on the Cranfield collection (the old index of half its
# documents, the new one of all) and is counted by outcome; the table at the
# end gives what was expected and what was seen.
#
# Usage: bench/robustness_trials.sh [RUNS]   (RUNS 20 by default; BIN=build/bin,
#        CRANFIELD=the Cranfield folder with docs/ and queries/)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${1:-20}
bin=${BIN:-$root/build/bin}
cranfield=${CRANFIELD:-$root/../shared/data/cranfield}
[[ -d "$cranfield/docs" ]] || cranfield=/work/golden/data/cranfield
[[ -d "$cranfield/docs" ]] || { echo "no Cranfield collection at $cranfield"; exit 1; }

scratch=$(mktemp -d)
trap 'umount "$scratch/full" 2>/dev/null; rm -rf "$scratch"' EXIT
rows=()
row() { rows+=("$1|$2|$3"); }

# The collections: docs is a link to old-docs or new-docs, so document paths
# are the same in both builds.
mkdir -p "$scratch"/{old-docs,new-docs,queries}
n=0
for f in "$cranfield"/docs/*; do
  cp "$f" "$scratch/new-docs/"
  ((n % 2 == 0)) && cp "$f" "$scratch/old-docs/"
  n=$((n + 1))
done
ls "$cranfield"/queries | head -25 | while read -r q; do cp "$cranfield/queries/$q" "$scratch/queries/"; done
stop="$root/sample/stopwords.txt"

# A user's layout below $1: work/, tovrin/, the index ../index. The programs are
# exec'd in a subshell: a background call's $! is the shell that runs the function,
# and the program is its child (the kill trials end both).
layout() { mkdir -p "$1"/{work,tovrin}; ln -sfn "$scratch/queries" "$1/queries"; cp "$stop" "$1/stopwords.txt"; }
use() { ln -sfn "$scratch/$2" "$1/docs"; }
tarnix() { (cd "$1/work" && exec "$bin/tarnix" "${@:2}" --trace ../index ../docs none ../stopwords.txt ../weights.txt); }
marlet() { (cd "$1/work" && exec "$bin/marlet" --rank 10 ../queries "${2:-../index}" none 1 1); }

# The reference runs of the old and the new index, one document index and shards.
for kind in single shards; do
  opts=(); [[ $kind == shards ]] && opts=(--shard-size 300)
  for which in old new; do
    r="$scratch/ref-$kind-$which"; layout "$r"; use "$r" $which-docs
    tarnix "$r" "${opts[@]}" >/dev/null 2>&1 || { echo "reference build failed"; exit 1; }
    (cd "$r/work" && "$bin/stopword" ../stopwords.txt)
    marlet "$r" >/dev/null 2>&1
    cp "$r/tovrin/trel-results.txt" "$scratch/$kind-$which.run"
  done
  cmp -s "$scratch/$kind-old.run" "$scratch/$kind-new.run" && { echo "old and new runs agree"; exit 1; }
done

# Classifies a marlet run in $1 (status $2, stderr file $3): old, new,
# refused (the clear error) or other.
classify() {
  if [[ $2 -eq 0 ]]; then
    if cmp -s "$1/tovrin/trel-results.txt" "$scratch/$4-old.run"; then echo old
    elif cmp -s "$1/tovrin/trel-results.txt" "$scratch/$4-new.run"; then echo new
    else echo other; fi
  elif [[ $2 -eq 1 ]] && grep -q "is incomplete or mixed" "$3"; then
    sed -e "s/^/$4: /" "$3" >>"$scratch/refusals"; echo refused
  else echo other; fi
}
count() { local k; declare -A c=(); for k in "$@"; do c[$k]=$((${c[$k]:-0} + 1)); done
  local out=""; while IFS= read -r k; do [[ -n $k ]] && out+="$k ${c[$k]}, "; done < <(printf '%s\n' "${!c[@]}" | sort)
  echo "${out%, }"; }

# 1. Two tarnix runs in one working folder; the user's own hashed.dat.
outcomes=()
for ((i = 0; i < runs; i++)); do
  t="$scratch/two-$i"; layout "$t"; use "$t" new-docs; echo "my table" > "$t/work/hashed.dat"
  tarnix "$t" >"$t/first.out" 2>&1 & first=$!
  while [[ ! -e "$t/work/tarnix.lock" ]] && kill -0 $first 2>/dev/null; do :; done
  tarnix "$t" >"$t/second.out" 2>&1; second=$?
  wait $first; status=$?
  # Whichever of the two takes the lock second is refused (the second one
  # may start before the first has locked the file it created).
  if { { [[ $second -eq 1 && $status -eq 0 ]] && grep -q "another tarnix run is using the working folder" "$t/second.out"; } ||
       { [[ $status -eq 1 && $second -eq 0 ]] && grep -q "another tarnix run is using the working folder" "$t/first.out"; }; } &&
     [[ $(cat "$t/work/hashed.dat") == "my table" ]]; then outcomes+=(one-refused-intact)
  elif [[ $second -eq 0 && $status -eq 0 ]]; then outcomes+=(both-ran-one-after-the-other)
  else outcomes+=(other); fi
  rm -rf "$t"
done
row "two tarnix runs in one folder ($runs)" "the one that locks second refused at once, status 1; the other completes; user's hashed.dat intact" "$(count "${outcomes[@]}")"

# 2. Two marlet runs in one working folder.
outcomes=()
r="$scratch/ref-single-new"
for ((i = 0; i < runs; i++)); do
  marlet "$r" >"$scratch/m1.out" 2>&1 & first=$!
  while [[ ! -e "$r/work/marlet.lock" ]] && kill -0 $first 2>/dev/null; do :; done
  marlet "$r" >"$scratch/m2.out" 2>&1; second=$?
  wait $first; status=$?
  if { { [[ $second -eq 1 && $status -eq 0 ]] && grep -q "another marlet run is using the working folder" "$scratch/m2.out"; } ||
       { [[ $status -eq 1 && $second -eq 0 ]] && grep -q "another marlet run is using the working folder" "$scratch/m1.out"; }; } &&
     cmp -s "$r/tovrin/trel-results.txt" "$scratch/single-new.run"; then outcomes+=(one-refused-intact)
  elif [[ $second -eq 0 && $status -eq 0 ]]; then outcomes+=(both-ran-one-after-the-other)
  else outcomes+=(other); fi
done
row "two marlet runs in one folder ($runs)" "the one that locks second refused, status 1; the other's run file complete" "$(count "${outcomes[@]}")"

# 2a. Two sharded builds into one index folder from two working folders, the
#     second started 0 to 0.15 s after the first (at most half the time of
#     one build, so that they overlap), one on the old collection
#     and one on the new (each working folder's ../docs names its own, so the
#     document paths are alike). The index folder is one writer's: the run
#     that locks it second is refused at once; what is left must be one
#     collection's index, which marlet ranks as that collection's reference.
trial_two_sharded_writers() {
  local kind=shards200 which i t a b delay first second status outcome
  for which in old new; do
    r="$scratch/ref-$kind-$which"; layout "$r"; use "$r" $which-docs
    tarnix "$r" --shard-size 200 >/dev/null 2>&1 || { echo "reference build failed"; exit 1; }
    (cd "$r/work" && "$bin/stopword" ../stopwords.txt)
    marlet "$r" >/dev/null 2>&1
    cp "$r/tovrin/trel-results.txt" "$scratch/$kind-$which.run"
  done
  # The second starts 0 to 0.15 s after the first, or within half the
  # first's time when a build takes less, so that the two overlap.
  local start took
  start=$(date +%s%N)
  tarnix "$scratch/ref-$kind-new" --shard-size 200 >/dev/null 2>&1
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  took=$((took / 2)); ((took > 150)) && took=150
  outcomes=()
  for ((i = 0; i < runs; i++)); do
    t="$scratch/writers-$i"
    for which in old new; do
      mkdir -p "$t/$which/work"; ln -sfn "$scratch/$which-docs" "$t/$which/docs"
    done
    local build=(--trace ../../index --shard-size 200 ../docs none "$stop" ../weights.txt)
    # The old collection first in even trials, the new one in odd ones.
    if ((i % 2 == 0)); then a=old; b=new; else a=new; b=old; fi
    delay=$(( RANDOM % (took + 1) ))
    (cd "$t/$a/work" && exec "$bin/tarnix" "${build[@]}") >"$t/$a.out" 2>&1 & first=$!
    sleep "$(printf '0.%03d' "$delay")"
    (cd "$t/$b/work" && exec "$bin/tarnix" "${build[@]}") >"$t/$b.out" 2>&1; second=$?
    wait $first; status=$?
    layout "$t/reader"; cp "$scratch/ref-$kind-new/work/hashed.dat" "$t/reader/work/"
    marlet "$t/reader" "$t/index" >/dev/null 2>"$t/reader/marlet.err"; outcome=$?
    outcome=$(classify "$t/reader" $outcome "$t/reader/marlet.err" $kind)
    if { [[ $status -eq 0 && $second -eq 1 && $outcome == "$a" ]] &&
         grep -q "another tarnix run is writing the index folder" "$t/$b.out"; } ||
       { [[ $status -eq 1 && $second -eq 0 && $outcome == "$b" ]] &&
         grep -q "another tarnix run is writing the index folder" "$t/$a.out"; }; then
      outcomes+=(one-refused-index-the-others)
    elif [[ $status -eq 0 && $second -eq 0 && ( $outcome == old || $outcome == new ) ]]; then
      outcomes+=(both-ran-index-of-one)
    elif [[ $outcome == other || $outcome == refused ]]; then
      outcomes+=(mixed)
    else outcomes+=(other); fi
    rm -rf "$t"
  done
  row "two sharded writers of one index from two working folders, 0-${took} ms apart ($runs)" \
    "the one that locks the index second refused at once, status 1; the index the other's, byte for byte; 0 mixed" \
    "$(count "${outcomes[@]}")"
}
trial_two_sharded_writers

# 2b. marlet beside tarnix in one working folder, which holds the user's own
#     hashed.dat (here made from an empty list, so a run ranked with
#     tarnix's temporary table shows): tarnix rebuilds another index there,
#     marlet starts during its run, or first with tarnix following. marlet
#     must rank with the user's table or be refused; never with tarnix's.
trial_marlet_beside_tarnix() {
  local m="$scratch/beside" i delay pid status mine temp
  layout "$m"; use "$m" new-docs
  cp -a "$scratch/ref-single-new/index" "$m/index"
  : >"$m/empty.txt"
  (cd "$m/work" && "$bin/stopword" ../empty.txt)
  marlet "$m" >/dev/null 2>&1; cp "$m/tovrin/trel-results.txt" "$scratch/beside-mine.run"
  (cd "$m/work" && "$bin/stopword" ../stopwords.txt)
  marlet "$m" >/dev/null 2>&1; cp "$m/tovrin/trel-results.txt" "$scratch/beside-temp.run"
  cmp -s "$scratch/beside-mine.run" "$scratch/beside-temp.run" && { echo "the two tables rank alike"; exit 1; }
  (cd "$m/work" && "$bin/stopword" ../empty.txt)
  cp "$m/work/hashed.dat" "$scratch/beside-mine.dat"
  local start took
  start=$(date +%s%N)
  (cd "$m/work" && exec "$bin/tarnix" --trace ../other ../docs none ../stopwords.txt ../w.txt) >/dev/null 2>&1
  took=$(( ($(date +%s%N) - start) / 1000 ))
  outcomes=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$m/tovrin/trel-results.txt"
    delay=$(( RANDOM * took / 32768 ))
    if ((i % 2 == 0)); then
      (cd "$m/work" && exec "$bin/tarnix" --trace ../other ../docs none ../stopwords.txt ../w.txt) >/dev/null 2>&1 & pid=$!
      sleep "$(printf '0.%06d' "$delay")"
      marlet "$m" >/dev/null 2>"$m/marlet.err"; status=$?
    else
      marlet "$m" >/dev/null 2>"$m/marlet.err" & pid=$!
      sleep "$(printf '0.%06d' $((delay / 4)))"
      (cd "$m/work" && exec "$bin/tarnix" --trace ../other ../docs none ../stopwords.txt ../w.txt) >/dev/null 2>&1
      wait $pid; status=$?
    fi
    wait 2>/dev/null
    if [[ $status -eq 0 ]] && cmp -s "$m/tovrin/trel-results.txt" "$scratch/beside-mine.run"; then
      outcomes+=(users-table)
    elif [[ $status -eq 0 ]] && cmp -s "$m/tovrin/trel-results.txt" "$scratch/beside-temp.run"; then
      outcomes+=(tarnix-temporary-table)
    elif [[ $status -eq 1 ]] && grep -q "a tarnix run is using the working folder" "$m/marlet.err"; then
      outcomes+=(refused)
    else outcomes+=(other); fi
    cmp -s "$m/work/hashed.dat" "$scratch/beside-mine.dat" || outcomes+=(users-table-lost)
  done
  row "marlet beside tarnix in one working folder, marlet first or second ($runs)" \
    "ranked with the user's hashed.dat, or refused naming the tarnix run; never tarnix's temporary table" \
    "$(count "${outcomes[@]}")"
}
trial_marlet_beside_tarnix

# 3. tarnix killed at a random moment of a rebuild (old index -> new), then marlet.
for kind in single shards; do
  opts=(); [[ $kind == shards ]] && opts=(--shard-size 300)
  t="$scratch/time-$kind"; layout "$t"; use "$t" new-docs
  start=$(date +%s%N); tarnix "$t" "${opts[@]}" >/dev/null 2>&1; took=$(( ($(date +%s%N) - start) / 1000 ))
  outcomes=()
  for ((i = 0; i < runs; i++)); do
    k="$scratch/kill-$kind-$i"; cp -a "$scratch/ref-$kind-old" "$k"; use "$k" new-docs
    delay=$(( RANDOM * took / 32768 ))
    tarnix "$k" "${opts[@]}" >/dev/null 2>&1 & pid=$!
    # $pid is the subshell that runs the tarnix() function; tarnix is its
    # child. Stopped first, the subshell starts no child after the look; the
    # marlet run waits until the killed tarnix is gone.
    sleep "$(printf '0.%06d' "$delay")"
    kill -STOP $pid 2>/dev/null; kids=$(pgrep -P $pid)
    kill -9 $kids $pid 2>/dev/null; wait $pid 2>/dev/null
    for kid in $kids; do while kill -0 "$kid" 2>/dev/null; do sleep 0.01; done; done
    marlet "$k" >/dev/null 2>"$k/marlet.err"; status=$?
    outcomes+=("$(classify "$k" $status "$k/marlet.err" $kind)")
    rm -rf "$k" 2>/dev/null
  done
  row "kill -9 of tarnix ($kind) at a random moment, then marlet ($runs)" "old run or new run byte for byte, or the clear error" "$(count "${outcomes[@]}")"
done

# 4. Readers during a rebuild: marlet runs, one after another, while tarnix
#    rebuilds the index from the old collection to the new one and back.
for kind in single shards; do
  opts=(); [[ $kind == shards ]] && opts=(--shard-size 300)
  b="$scratch/rebuild-$kind"; cp -a "$scratch/ref-$kind-old" "$b"
  reader="$scratch/reader-$kind"; layout "$reader"; cp "$b/work/hashed.dat" "$reader/work/"
  outcomes=()
  which=new
  while ((${#outcomes[@]} < runs)); do
    use "$b" $which-docs
    tarnix "$b" "${opts[@]}" >/dev/null 2>&1 & pid=$!
    while kill -0 $pid 2>/dev/null && ((${#outcomes[@]} < runs * 4)); do
      marlet "$reader" "$b/index" >/dev/null 2>"$reader/marlet.err"; status=$?
      kill -0 $pid 2>/dev/null || break   # count only runs that overlapped the rebuild
      outcomes+=("$(classify "$reader" $status "$reader/marlet.err" $kind)")
    done
    wait $pid
    [[ $which == new ]] && which=old || which=new
  done
  row "marlet during a rebuild ($kind, ${#outcomes[@]} runs)" "old run or new run byte for byte, or the clear error" "$(count "${outcomes[@]}")"
done

# 5. A full disk: the index on a tmpfs too small for it, as root.
if [[ $(id -u) -eq 0 ]] && mkdir -p "$scratch/full" && mount -t tmpfs -o size=3m tmpfs "$scratch/full" 2>/dev/null; then
  outcomes=()
  f="$scratch/fulluser"; layout "$f"; use "$f" new-docs
  for ((i = 0; i < runs; i++)); do
    rm -rf "$scratch/full/index"
    head -c $(( (i % 10) * 100000 )) /dev/zero > "$scratch/full/filler" 2>/dev/null
    (cd "$f/work" && "$bin/tarnix" --trace ../../full/index ../docs none ../stopwords.txt ../weights.txt) >"$f/out" 2>"$f/err"; status=$?
    if [[ $status -ne 0 ]] && grep -q "cannot write '.*': No space left on device" "$f/err"; then outcomes+=(failed-with-reason)
    elif [[ $status -eq 0 ]]; then outcomes+=(fitted)
    else outcomes+=(other); fi
  done
  umount "$scratch/full"
  row "tarnix --trace onto a full 3 MB tmpfs ($runs)" "non-zero status and 'cannot write ...: No space left on device'" "$(count "${outcomes[@]}")"
else
  row "tarnix onto a full tmpfs" "needs root" "skipped"
fi

# 6. A failed tarnix (a malformed record after good ones, found in pass 1)
# and its scratch files.
outcomes=()
for ((i = 0; i < runs; i++)); do
  l="$scratch/bad-$i"; layout "$l"; mkdir -p "$l/records"; use "$l" new-docs
  { for ((r = 0; r < 200; r++)); do printf 'r%d\tsome words of record %d\n' "$r" "$r"; done
    echo "a line without its tab"; } > "$l/records/all.tsv"
  ((i % 2)) && echo "my table" > "$l/work/hashed.dat"
  (cd "$l/work" && "$bin/tarnix" --format tsv --trace ../index ../records none ../stopwords.txt ../weights.txt) >/dev/null 2>&1; status=$?
  left=$(ls "$l/work" | tr '\n' ' ')
  if [[ $status -eq 1 ]] && { { ((i % 2)) && [[ $left == "hashed.dat " && $(cat "$l/work/hashed.dat") == "my table" ]]; } || { ! ((i % 2)) && [[ -z $left ]]; }; }; then
    outcomes+=(clean)
  else outcomes+=("status $status, left:$left"); fi
  rm -rf "$l"
done
row "failed tarnix (a malformed record after 200 good ones), with and without a hashed.dat of one's own ($runs)" "status 1; work/ as before the run" "$(count "${outcomes[@]}")"

printf '\n| trial | expected | seen |\n|---|---|---|\n'
for r in "${rows[@]}"; do IFS='|' read -r a b c <<<"$r"; printf '| %s | %s | %s |\n' "$a" "$b" "$c"; done
if [[ -s "$scratch/refusals" ]]; then
  printf '\nWhy the refused runs were refused (ids and sizes vary):\n'
  sed -E 's/build [0-9a-f]{16}/build ID/; s/has [0-9]+ bytes/has N bytes/; s/wrote [0-9]+/wrote M/' \
    "$scratch/refusals" | sort | uniq -c
fi

# 7. Readers during a rebuild of shards: each rebuild writes the next
#    generation's shard folders, swaps DIR/docs, renames the manifest last
#    and removes the old shards; a reader whose load straddles a step tries
#    once more; shards with postings files are held open from the load on,
#    so a rebuild during marlet's ranking changes nothing it reads. The
#    readers' docs link to the new collection, which holds
#    every document of the old one, so the snippets are the same.
trial_readers_during_shard_rebuilds() {
  local b="$scratch/generations" reader="$scratch/generations-reader" which=new pid status seen
  cp -a "$scratch/ref-shards-old" "$b"
  layout "$reader"; use "$reader" new-docs; cp "$b/work/hashed.dat" "$reader/work/"
  local q; q=$(head -c 200 "$scratch/queries/$(ls "$scratch/queries" | head -1)" | tr -s '[:space:]' ' ')
  local searchOld searchNew
  searchOld=$(cd "$reader/work" && "$bin/search" "$scratch/ref-shards-old/index" "$q" 2>&1)
  searchNew=$(cd "$reader/work" && "$bin/search" "$scratch/ref-shards-new/index" "$q" 2>&1)
  local marletRuns=() searchRuns=()
  while ((${#marletRuns[@]} < runs || ${#searchRuns[@]} < runs)); do
    use "$b" $which-docs
    tarnix "$b" --shard-size 300 >/dev/null 2>&1 & pid=$!
    while kill -0 $pid 2>/dev/null; do
      marlet "$reader" "$b/index" >/dev/null 2>"$reader/marlet.err"; status=$?
      kill -0 $pid 2>/dev/null || break
      marletRuns+=("$(classify "$reader" $status "$reader/marlet.err" shards)")
      seen=$(cd "$reader/work" && "$bin/search" "$b/index" "$q" 2>&1); status=$?
      kill -0 $pid 2>/dev/null || break
      if [[ $status -eq 0 && $seen == "$searchOld" ]]; then searchRuns+=(old)
      elif [[ $status -eq 0 && $seen == "$searchNew" ]]; then searchRuns+=(new)
      elif grep -q "is incomplete or mixed" <<<"$seen"; then
        searchRuns+=(refused); echo "search: $seen" >>"$scratch/refusals"
      else searchRuns+=(other); fi
    done
    wait $pid
    [[ $which == new ]] && which=old || which=new
  done
  local generations staging
  generations=$(cd "$b/index" && ls -d shard-* 2>/dev/null | sed -E 's/^shard-[0-9]+//; s/^$/g0/; s/^-//' | sort -u | tr '\n' ' ')
  staging=$(cd "$b/index" && ls -d docs-build.* shard-rows 2>/dev/null | wc -l)
  row "marlet during rebuilds of shards (${#marletRuns[@]} runs)" "old run or new run byte for byte, 0 refused" "$(count "${marletRuns[@]}")"
  row "search during rebuilds of shards (${#searchRuns[@]} runs)" "old answer or new answer, 0 refused" "$(count "${searchRuns[@]}")"
  row "shard folders after the rebuilds" "one generation, no staging folder" "generations ${generations}; staging folders $staging"
}

# 8. A binary file of another build of the same size: two builds whose
#    collections differ in two documents (their texts exchanged; the pair is
#    chosen so that the postings files have the same size), B's postings or
#    lexicon copied into A. A file over 1 MB is refused by its identity, a
#    smaller one already by the build record's hash.
trial_foreign_binary_files() {
  local a="$scratch/foreign-a" docs="$scratch/foreign-docs" bdocs="$scratch/foreign-docs-b"
  local b="$scratch/foreign-b" t="$scratch/foreign-t" i j file status outcomes=() sizes=()
  layout "$a"; cp -r "$scratch/new-docs" "$docs"; use "$a" foreign-docs
  tarnix "$a" >/dev/null 2>&1; (cd "$a/work" && "$bin/stopword" ../stopwords.txt)
  local names; mapfile -t names < <(ls "$docs")
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < 10; j++)); do
      local first="${names[$(((i * 10 + j) * 37 % 600))]}" second="${names[$(((i * 10 + j) * 53 % 600 + 700))]}"
      rm -rf "$b" "$bdocs"; layout "$b"; cp -r "$docs" "$bdocs"
      cp "$docs/$first" "$bdocs/$second"; cp "$docs/$second" "$bdocs/$first"
      use "$b" foreign-docs-b; tarnix "$b" >/dev/null 2>&1   # the same paths in both builds
      [[ $(stat -c %s "$b/index/docs/postings") == $(stat -c %s "$a/index/docs/postings") ]] && break
    done
    for file in postings lexicon; do
      rm -rf "$t"; cp -a "$a" "$t"; use "$t" foreign-docs
      [[ $(stat -c %s "$b/index/docs/$file") == $(stat -c %s "$a/index/docs/$file") ]] && sizes+=("$file-same") || sizes+=("$file-differs")
      cp "$b/index/docs/$file" "$t/index/docs/$file"
      marlet "$t" >/dev/null 2>"$t/marlet.err"; status=$?
      if [[ $status -eq 1 ]] && grep -q "^Error: $file file ../index/docs/$file belongs to another build of the index" "$t/marlet.err"; then
        outcomes+=("$file-refused-by-identity")
      elif [[ $status -eq 1 ]] && grep -q "is incomplete or mixed (docs/$file " "$t/marlet.err"; then
        outcomes+=("$file-refused-by-record")
      elif [[ $status -eq 0 ]]; then outcomes+=("$file-accepted")
      else outcomes+=("$file-other"); fi
    done
  done
  row "B's postings or lexicon in A, builds differing in two documents ($((runs * 2)) copies; $(count "${sizes[@]}"); postings $(stat -c %s "$a/index/docs/postings") B, lexicon $(stat -c %s "$a/index/docs/lexicon") B)" "refused at open, status 1: by the identity ('Error: <kind> file ... belongs to another build of the index') over 1 MB, by the record's hash up to 1 MB; never accepted" "$(count "${outcomes[@]}")"
}

rows=()
trial_readers_during_shard_rebuilds
trial_foreign_binary_files
printf '\n| trial | expected | seen |\n|---|---|---|\n'
for r in "${rows[@]}"; do IFS='|' read -r a b c <<<"$r"; printf '| %s | %s | %s |\n' "$a" "$b" "$c"; done
