#!/usr/bin/env bash
# check_include_directions_test.sh CHECKER
#
# Runs the include-direction check on small trees: an allowed arrow passes, a
# test source may include anything, and each kind of offence fails with its
# line. Exit status 0 when every case behaves, 1 otherwise.
set -u
checker=${1:?usage: check_include_directions_test.sh CHECKER}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

failures=0
# case name | file | its include line | expected status | expected output part
while IFS='|' read -r name file include status expected; do
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$include" > "$tree/$file"
  output=$(bash "$checker" "$tree")
  got=$?
  if [[ $got != "$status" || $output != *"$expected"* ]]; then
    echo "FAIL $name: status $got, output: $output"
    failures=1
  fi
done <<'CASES'
allowed arrow|marlet/a.cc|#include "index-model/term_trie.h"|0|
test source|marlet/a_test.cc|#include "index-passes/token_catalog.h"|0|
sibling program folder|marlet/a.cc|#include "tarnix/builder_driver.h"|1|marlet/ may not include tarnix/
shared ranking library|search/a.cc|#include "ranking/document_ranker.h"|0|
program folder from search|search/a.cc|#include "marlet/query_driver.h"|1|search/ may not include marlet/
ranking library upward|retrieval/a.cc|#include "marlet/query_driver.h"|1|retrieval/ may not include marlet/
web part on the connection server|search-web/a.cc|#include "connection-server/connection_server.h"|0|
engine upward to the web part|search-engine/a.cc|#include "search-web/search_server.h"|1|search-engine/ may not include search-web/
operating-system layer upward|platform/a.cc|#include "connection-server/connection_server.h"|1|platform/ may not include connection-server/
splitters on the run readers|collection-splitters/a.cc|#include "evaluation-measures/text_fields.h"|0|
measures upward to their program|evaluation-measures/a.cc|#include "evaluate/evaluate_main.h"|1|evaluation-measures/ may not include evaluate/
query side on the build passes|marlet/a.cc|#include "index-passes/token_catalog.h"|1|marlet/ may not include index-passes/
program on its builds|tarnix/a.cc|#include "index-build/single_build.h"|0|
builds on the passes|index-build/a.cc|#include "index-passes/token_store.h"|0|
passes upward to the builds|index-passes/a.cc|#include "index-build/single_build.h"|1|index-passes/ may not include index-build/
builds upward to their program|index-build/a.cc|#include "tarnix/builder_driver.h"|1|index-build/ may not include tarnix/
retrieval on the ranker|retrieval/a.cc|#include "ranking/top_k.h"|0|
ranker upward to retrieval|ranking/a.h|#include "retrieval/loaded_index.h"|1|ranking/ may not include retrieval/
index text on the thread utilities|index-text/a.cc|#include "concurrency/parallel_for.h"|0|
shared pieces upward to the thread utilities|base/a.cc|#include "concurrency/parallel_for.h"|1|base/ may not include concurrency/
upward arrow|base/a.h|#include "platform/file_system.h"|1|base/ may not include platform/
spaced directive|index-model/a.cc|  #  include "text-analysis/token_list.h"|1|index-model/ may not include text-analysis/
binary formats on the model|index-binary/a.cc|#include "index-model/term_trie.h"|0|
model upward to the binary formats|index-model/a.cc|#include "index-binary/postings_file.h"|1|index-model/ may not include index-binary/
text formats upward to the directory|index-text/a.cc|#include "index-directory/index_directory.h"|1|index-text/ may not include index-directory/
include without a folder|platform/a.cc|#include "file_system.h"|1|includes start at the repository root
folder without a row|shards/a.cc|#include "base/file.h"|1|the folder shards has no row
CASES
exit $failures
