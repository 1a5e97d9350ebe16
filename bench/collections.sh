# Shared by bench/quality.sh and bench/tune.sh (sourced, not run): the test
# collections as files and indexes, and one marlet run over them.
#
# Before sourcing, set: bin (the programs), scratch (an empty scratch
# folder), data (the folder holding cranfield/ and cisi/ in their
# traditional form) and stopwords (the stop list).

# The collections the data folder holds, by the names used in the tables.
collections=()
[[ -f "$data/cranfield/cran.all.1400" ]] && collections+=(cranfield)
[[ -f "$data/cisi/CISI.ALL" ]] && collections+=(cisi)

# Writes collection $1 as files below $scratch/$1 (docs/, queries/, qrels).
split_collection() {
  case $1 in
    cranfield) "$bin/cranfield_split" "$data/cranfield" "$scratch/$1" ;;
    cisi) "$bin/cisi_split" "$data/cisi" "$scratch/$1" ;;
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
