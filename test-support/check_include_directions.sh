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
libraries="base platform connection-server text-analysis index-text index-model index-binary index-directory record-input retrieval tarnix marlet stopword evaluate collection-splitters fusion fuse search-engine search-web search"
declare -A allowed=(
  [base]="base"
  [platform]="base platform"
  [connection-server]="base platform connection-server"
  [text-analysis]="base platform text-analysis"
  [index-text]="base platform index-text"
  [index-model]="base platform index-text index-model"
  [index-binary]="base platform index-text index-model index-binary"
  [index-directory]="base platform index-text index-model index-binary index-directory"
  [record-input]="base platform text-analysis record-input"
  [tarnix]="base platform text-analysis index-text index-model index-binary index-directory record-input tarnix"
  [retrieval]="base platform text-analysis index-model index-binary index-directory retrieval"
  [marlet]="base platform text-analysis index-model index-directory record-input retrieval marlet"
  [stopword]="base platform text-analysis stopword"
  [evaluate]="base platform evaluate"
  [collection-splitters]="base platform evaluate collection-splitters"
  [fusion]="base platform fusion"
  [fuse]="base platform fusion fuse"
  [search-engine]="base platform text-analysis index-text index-model index-directory record-input retrieval search-engine"
  [search-web]="base platform connection-server text-analysis record-input retrieval search-engine search-web"
  [search]="base platform text-analysis record-input retrieval search-engine search-web search"
  [python]="base platform text-analysis record-input retrieval tarnix stopword evaluate fusion search-engine python"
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
