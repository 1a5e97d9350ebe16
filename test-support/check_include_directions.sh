#!/usr/bin/env bash
# check_include_directions.sh ROOT
#
# Fails (status 1, one line per offence on standard output) when a source
# file below ROOT that is not a test (*_test.cc) includes a header of a folder
# its own folder may not include. The table below is the one docs/design.md
# shows ("Which folder may include which"); a folder without a row fails too, so a new folder
# gets its row when it is added. Includes are written from the repository
# root ("folder/name.h"); one without a folder counts as an offence.
set -u
root=${1:?usage: check_include_directions.sh ROOT}

# Folder -> the folders its sources may include (itself included).
libraries="base error-messages concurrency platform connection-server text-analysis index-text index-model index-binary index-directory record-input index-passes index-build ranking retrieval tarnix marlet stopword evaluation-measures evaluate collection-splitters fusion fuse search-engine search-web search"
declare -A allowed=(
  [base]="base"
  [error-messages]="base error-messages"
  [concurrency]="base concurrency"
  [platform]="base platform"
  [connection-server]="base platform connection-server"
  [text-analysis]="base platform text-analysis"
  [index-text]="base concurrency platform index-text"
  [index-model]="base concurrency platform index-text index-model"
  [index-binary]="base concurrency platform index-text index-model index-binary"
  [index-directory]="base concurrency platform index-text index-model index-binary index-directory"
  [record-input]="base platform text-analysis record-input"
  [index-passes]="base concurrency platform text-analysis index-text index-model record-input index-passes"
  [index-build]="base concurrency platform text-analysis index-text index-model index-binary index-directory record-input index-passes index-build"
  [tarnix]="base concurrency platform text-analysis index-text index-model index-binary index-directory record-input index-passes index-build tarnix error-messages"
  [ranking]="base platform index-model index-binary ranking"
  [retrieval]="base concurrency platform text-analysis index-model index-binary index-directory ranking retrieval"
  [marlet]="base concurrency platform text-analysis index-model index-directory record-input ranking retrieval marlet error-messages"
  [stopword]="base platform text-analysis stopword error-messages"
  [evaluation-measures]="base platform evaluation-measures"
  [evaluate]="base platform evaluation-measures evaluate error-messages"
  [collection-splitters]="base platform evaluation-measures collection-splitters error-messages"
  [search-engine]="base concurrency platform text-analysis index-text index-model index-directory record-input ranking retrieval search-engine"
  [search-web]="base platform connection-server text-analysis record-input ranking retrieval search-engine search-web"
  [search]="base concurrency platform text-analysis record-input ranking retrieval search-engine search-web search error-messages"
  [fusion]="base platform fusion"
  [fuse]="base platform fusion fuse error-messages"
  [python]="base concurrency platform text-analysis index-text index-model index-binary index-directory record-input index-passes index-build ranking retrieval tarnix stopword evaluation-measures fusion search-engine error-messages python"
  [test-support]="$libraries test-support"
  [fuzz]="$libraries test-support fuzz"
  [bad-input-tests]="$libraries test-support bad-input-tests"
  [bench]="$libraries bench"
)

status=0
while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  folder=${relative%%/*}
  [[ $relative == *_test.cc ]] && continue
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "$relative: the folder $folder has no row in the include-direction table"
    status=1
    continue
  fi
  while IFS= read -r line; do
    header=${line#*\"}
    header=${header%%\"*}
    if [[ $header != */* ]]; then
      echo "$relative includes \"$header\": includes start at the repository root"
      status=1
      continue
    fi
    target=${header%%/*}
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$relative includes \"$header\": $folder/ may not include $target/"
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$root" -mindepth 1 \( -name '.*' -o -name 'build*' \) -prune -o -type f \
           \( -name '*.cc' -o -name '*.h' -o -name '*.l' \) -path "$root/*/*" -print0)
exit $status
