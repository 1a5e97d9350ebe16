#!/usr/bin/env bash
# Runs every program with each of its options on the sample collection and on
# Cranfield and keeps every output file, standard output, standard error and
# exit status below OUT, so that two builds can be compared with `diff -r`:
#   bash test-support/golden_guard.sh build/bin /tmp/before
#   (change, build)
#   bash test-support/golden_guard.sh build/bin /tmp/after && diff -r /tmp/before /tmp/after
# The collections are read from DATA (default: golden-data beside the
# repository), made once from sample/ and from Cranfield (../shared/data/cranfield
# beside the repository, or CRANFIELD) and reused: the walk follows the
# directory order of the file system, so two builds compare only on the same
# copy of the files.
set -uo pipefail

bin=$(cd "${1:?usage: golden_guard.sh BIN OUT}" && pwd)
out=${2:?usage: golden_guard.sh BIN OUT}
root=$(cd "$(dirname "$0")/.." && pwd)
cran=${CRANFIELD:-$root/../shared/data/cranfield}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# step NAME command...: runs the command in the current folder, keeps its
# streams and status as OUT/NAME.{out,err,rc}.
step() {
  local name=$1
  shift
  "$@" >"$out/$name.out" 2>"$out/$name.err" </dev/null
  echo $? >"$out/$name.rc"
}
# keep NAME FILE...: copies output files into OUT/NAME/.
keep() {
  local name=$1
  shift
  mkdir -p "$out/$name"
  local f
  for f in "$@"; do
    if [ -d "$f" ]; then
      cp -r "$f" "$out/$name/$(basename "$f")"
    elif [ -e "$f" ]; then
      cp "$f" "$out/$name/$(basename "$f")"
    fi
  done
}

# collection NAME DOCS QUERIES STOPLIST THESAURUS QRELS
collection() {
  local name=$1 docs=$2 queries=$3 stop=$4 thes=$5 qrels=$6
  local w="$scratch/$name"
  mkdir -p "$w/work" "$w/tovrin"
  cd "$w/work" || exit 1
  step "$name-stopword" "$bin/stopword" "$stop"
  keep "$name-stopword" hashed.dat
  step "$name-tarnix-plain" "$bin/tarnix" "$docs" none "$stop" ../weights-plain.txt
  keep "$name-tarnix-plain" ../weights-plain.txt
  local jobs variant
  for jobs in 1 4; do
    step "$name-tarnix-trace-j$jobs" "$bin/tarnix" --jobs $jobs --trace ../index-j$jobs "$docs" none "$stop" ../weights-j$jobs.txt
  done
  keep "$name-tarnix-trace" ../index-j1 ../weights-j1.txt
  cmp -s ../weights-j1.txt ../weights-j4.txt || echo "weights differ by --jobs" >"$out/$name-jobs-differ"
  diff -r ../index-j1 ../index-j4 >/dev/null || echo "index differs by --jobs" >>"$out/$name-jobs-differ"
  step "$name-tarnix-hyphens" "$bin/tarnix" --split-hyphens --trace ../index-hy "$docs" none "$stop" ../weights-hy.txt
  keep "$name-tarnix-hyphens" ../index-hy ../weights-hy.txt
  step "$name-tarnix-shards" "$bin/tarnix" --trace ../index-sh --shard-size 7 "$docs" none "$stop" ../weights-sh.txt
  keep "$name-tarnix-shards" ../index-sh ../weights-sh.txt
  step "$name-tarnix-plan" "$bin/tarnix" --trace ../index-pl --shard-size 7 --shard-plan "$docs" none "$stop" ../weights-pl.txt
  sed "s|$w|W|g; s|$bin|BIN|g; s|$root|ROOT|g" "$out/$name-tarnix-plan.out" >"$out/$name-tarnix-plan.out.n"
  rm "$out/$name-tarnix-plan.out"
  local i=0
  local -a opts
  for variant in "1 1" "1 2" "1 3" "4 1"; do
    # shellcheck disable=SC2086
    for opts in "" "--rank 10" "--rank 20 --score bm25" "--rank 20 --feedback rm3" \
        "--rank 20 --feedback bo1 --fb-docs 3 --fb-terms 7 --fb-weight 0.5" "--rank 15 --score bm25 --k1 0.9 --b 0.4"; do
      i=$((i + 1))
      for index in index-j1 index-hy index-sh; do
        rm -rf ../tovrin/* ../$index/queryvectors/* ../$index/queryname.txt
        # shellcheck disable=SC2086
        step "$name-marlet-$i-$index" "$bin/marlet" --jobs 2 $opts "$queries" ../$index "$thes" $variant
        keep "$name-marlet-$i-$index" ../tovrin/trel-results.txt ../$index/queryvectors ../$index/queryname.txt
        echo "$opts | $variant" >"$out/$name-marlet-$i-$index.args"
      done
    done
  done
  # evaluate on the runs just made
  "$bin/marlet" --rank 1000 "$queries" ../index-j1 none 1 1 >/dev/null 2>&1
  cp ../tovrin/trel-results.txt ../a.run
  "$bin/marlet" --rank 1000 --score bm25 "$queries" ../index-j1 none 1 1 >/dev/null 2>&1
  cp ../tovrin/trel-results.txt ../b.run
  "$bin/marlet" --rank 1000 --feedback rm3 "$queries" ../index-j1 none 1 1 >/dev/null 2>&1
  cp ../tovrin/trel-results.txt ../c.run
  step "$name-evaluate" "$bin/evaluate" ../a.run "$qrels"
  step "$name-evaluate-q" "$bin/evaluate" -q ../a.run "$qrels"
  step "$name-evaluate-trec" "$bin/evaluate" --trec ../a.run "$qrels"
  step "$name-evaluate-trec-pr" "$bin/evaluate" --trec --pr ../a.run "$qrels"
  step "$name-evaluate-pr" "$bin/evaluate" --pr ../a.run "$qrels"
  step "$name-evaluate-3" "$bin/evaluate" -q ../a.run "$qrels" ../b.run ../c.run --plot ../pr.svg --plot-queries ../ap.svg
  keep "$name-evaluate-3" ../pr.svg ../ap.svg
  step "$name-evaluate-iprec" "$bin/evaluate" --trec --pr --iprec trec_eval ../a.run "$qrels"
  if [ -x "$bin/fuse" ]; then
    step "$name-fuse-rrf" "$bin/fuse" ../a.run ../b.run ../c.run
    step "$name-fuse-combmnz" "$bin/fuse" --method combmnz --depth 100 ../a.run ../b.run
  fi
  # search, console
  if [ -x "$bin/search" ]; then
    local q
    q=$(head -c 300 "$(find "$queries" -type f | sort | head -1)" | tr '\n' ' ')
    step "$name-search" "$bin/search" ../index-j1 $q
    step "$name-search-bm25" "$bin/search" --score bm25 -k 5 ../index-j1 $q
    step "$name-search-w2" "$bin/search" --weight 2 --jobs 3 ../index-hy $q
    step "$name-search-rm3" "$bin/search" --feedback rm3 ../index-sh $q
    step "$name-search-bo1" "$bin/search" --feedback bo1 --fb-docs 2 --k1 1 --b 0.5 ../index-j1 $q
    find "$queries" -type f | sort | head -5 | xargs cat | tr '\n' ' ' | fold -w 60 >../lines.txt
    "$bin/search" ../index-j1 <../lines.txt >"$out/$name-search-stdin.out" 2>"$out/$name-search-stdin.err"
    echo $? >"$out/$name-search-stdin.rc"
  fi
  # errors
  step "$name-err-tarnix-none" "$bin/tarnix" none none "$stop" ../x.txt
  step "$name-err-tarnix-missing" "$bin/tarnix" ../missing none "$stop" ../x.txt
  step "$name-err-tarnix-args" "$bin/tarnix" a b
  step "$name-err-tarnix-nostop" "$bin/tarnix" "$docs" none ../missing-stop ../weights-ns.txt
  keep "$name-err-tarnix-nostop" ../weights-ns.txt
  step "$name-err-marlet-noindex" "$bin/marlet" --rank 5 "$queries" ../missing none 1 1
  step "$name-err-marlet-args" "$bin/marlet" 1 2
  step "$name-err-marlet-method" "$bin/marlet" "$queries" ../index-j1 none 1 9
  step "$name-err-evaluate" "$bin/evaluate" ../missing.run "$qrels"
  step "$name-err-stopword" "$bin/stopword" ../missing-stop
  rm -f hashed.dat
  step "$name-err-marlet-nohashed" "$bin/marlet" --rank 5 "$queries" ../index-j1 none 1 1
  cd "$root" || exit 1
}

for p in stopword tarnix marlet evaluate fuse search; do
  [ -x "$bin/$p" ] || continue
  step "help-$p" "$bin/$p" --help
  step "version-$p" "$bin/$p" --version
done

data=${DATA:-$root/../golden-data}
if [ ! -d "$data/sample" ]; then
  mkdir -p "$data"
  cp -r "$root/sample" "$data/sample"
fi
data=$(cd "$data" && pwd)
collection sample "$data/sample/collection" "$data/sample/queries" "$data/sample/stopwords.txt" \
  "$data/sample/thesaurus.txt" "$data/sample/qrels.txt"
if [ ! -d "$data/cranfield" ] && [ -d "$cran" ] && [ -x "$bin/cranfield_split" ]; then
  "$bin/cranfield_split" "$cran" "$data/cranfield" >/dev/null 2>&1
  cp "$root/../shared/bench/stopwords-318.txt" "$data/cranfield/stopwords.txt" 2>/dev/null ||
    cp "$root/sample/stopwords.txt" "$data/cranfield/stopwords.txt"
fi
if [ -d "$data/cranfield" ]; then
  collection cranfield "$data/cranfield/docs" "$data/cranfield/queries" "$data/cranfield/stopwords.txt" none \
    "$data/cranfield/qrels"
fi
# Paths of the scratch folder appear in messages; make them the same every run.
grep -rlF "$scratch" "$out" | while read -r f; do sed -i "s|$scratch|SCRATCH|g" "$f"; done
echo "golden guard: $(find "$out" -type f | wc -l) files in $out"
