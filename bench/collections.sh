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

# Writes collection $1 as files below $scratch/$1 (docs/, queries/, qrels)
# and indexes it into $scratch/$1/index with `tarnix --trace`, with
# `tarnix` options $2... (e.g. none).
prepare_collection() {
  local name=$1
  shift
  case $name in
    cranfield) "$bin/cranfield_split" "$data/cranfield" "$scratch/$name" ;;
    cisi) "$bin/cisi_split" "$data/cisi" "$scratch/$name" ;;
  esac
  mkdir -p "$scratch/$name/build"
  (cd "$scratch/$name/build" &&
    "$bin/tarnix" "$@" --trace ../index "$scratch/$name/docs" none "$stopwords" ../term-weights.txt \
      > /dev/null)
}

# Runs `marlet --rank 1000` with options $3... on collection $1 and keeps its
# run file at $2. Each call works in its own folder (marlet writes into its
# trace folder and ../tovrin), so calls may run side by side.
marlet_run() {
  local name=$1 run=$2
  shift 2
  local job
  job=$(mktemp -d "$scratch/job.XXXXXX")
  mkdir -p "$job/work" "$job/tovrin" "$job/trace/queryvectors"
  ln -s "$scratch/$name/index/docs" "$job/trace/docs"
  (cd "$job/work" && "$bin/stopword" "$stopwords" &&
    "$bin/marlet" --rank 1000 "$@" "$scratch/$name/queries" ../trace none 1 1 > /dev/null)
  mv "$job/tovrin/trel-results.txt" "$run"
  rm -rf "$job"
}
