# Shared by the retrieval benchmarks of bench/ (sourced, not run): the test
# collections as files and indexes, and one marlet run over them.
#
# Before sourcing, set: root (the repository), bin (the programs) and data
# (the folder holding cranfield/ and cisi/ in their traditional form, and
# lisa/, time/ and adi/ already split: docs/, queries/ and qrels.txt).
# Sourcing checks that the programs are built, sets stopwords (the stop list:
# ../shared/bench/stopwords-318.txt beside the repository, else
# bench/stopwords-318.txt beside the data folder, else sample/stopwords.txt)
# and scratch (a new scratch folder, removed at exit).

for program in cranfield_split cisi_split tarnix stopword marlet evaluate; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "$(basename "$0"): $bin/$program is missing; build it first" >&2
    exit 2
  fi
done
stopwords="$root/../shared/bench/stopwords-318.txt"
[[ -f "$stopwords" ]] || stopwords="$data/../bench/stopwords-318.txt"
[[ -f "$stopwords" ]] || stopwords="$root/sample/stopwords.txt"
stopwords=$(cd "$(dirname "$stopwords")" && pwd)/$(basename "$stopwords")
scratch=$(mktemp -d)
# shellcheck disable=SC2064  # the folder is known now
trap "rm -rf '$scratch'" EXIT

# The collections the data folder holds, by the names used in the tables.
collections=()
[[ -f "$data/cranfield/cran.all.1400" ]] && collections+=(cranfield)
[[ -f "$data/cisi/CISI.ALL" ]] && collections+=(cisi)
for name in lisa time adi; do
  [[ -d "$data/$name/docs" && -d "$data/$name/queries" && -f "$data/$name/qrels.txt" ]] &&
    collections+=("$name")
done

# Writes collection $1 as files below $scratch/$1 (docs/, queries/, qrels).
split_collection() {
  case $1 in
    cranfield) "$bin/cranfield_split" "$data/cranfield" "$scratch/$1" ;;
    cisi) "$bin/cisi_split" "$data/cisi" "$scratch/$1" ;;
    *)
      mkdir -p "$scratch/$1"
      ln -s "$data/$1/docs" "$scratch/$1/docs"
      ln -s "$data/$1/queries" "$scratch/$1/queries"
      cp "$data/$1/qrels.txt" "$scratch/$1/qrels"
      ;;
  esac
}

# Indexes the split collection $1 into $scratch/$1/$2 with `tarnix --trace`
# and the `tarnix` options $3... .
index_collection() {
  local name=$1 index=$2
  shift 2
  mkdir -p "$scratch/$name/build-$index"
  (cd "$scratch/$name/build-$index" &&
    "$bin/tarnix" "$@" --trace "../$index" "$scratch/$name/docs" none "$stopwords" \
      ../term-weights.txt > /dev/null)
}

# Runs `marlet --rank 1000` with weightMethod $4 and the options $5... on
# collection $1 over its index $2 (no thesaurus, IrMethod 1) and keeps the
# run file at $3. Each call works in a folder of its own (marlet writes into
# its trace folder and ../tovrin), so calls may run side by side.
marlet_run() {
  local name=$1 index=$2 run=$3 method=$4
  shift 4
  local job
  job=$(mktemp -d "$scratch/job.XXXXXX")
  mkdir -p "$job/work" "$job/tovrin" "$job/trace/queryvectors"
  ln -s "$scratch/$name/$index/docs" "$job/trace/docs"
  (cd "$job/work" && "$bin/stopword" "$stopwords" &&
    "$bin/marlet" --rank 1000 "$@" "$scratch/$name/queries" ../trace none 1 "$method" \
      > /dev/null)
  mv "$job/tovrin/trel-results.txt" "$run"
  rm -rf "$job"
}
