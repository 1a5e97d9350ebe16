// The single build of tarnix: one document index for the whole collection
// (at most 30011 documents). It runs pass 1 (indexing_pass.h), numbers the
// terms, runs pass 2 (postings_pass.h), writes the matrix to the scratch
// model file, runs the model pass (model_sums.h, model_pass.h) over the
// matrix it holds, and writes the term weight file with the final weights.
// With --trace DIR it writes, beside that file, the index directory that
// marlet and search read (index-directory/index_directory.h) and replaces
// the old one only once the term weight file is written: DIR/docs/vocabulary,
// lexicon, docindex, model (the scratch model file moved), postings,
// longpaths, records and recordformat where they apply, hashed.dat (the
// stopword table indexed with, empty without stopword removal), origin, the
// build record and, unless the analysis is the default one, analysis, all
// staged beside DIR/docs and swapped in whole (staged_docs_folder.h); a
// manifest DIR/shards that an earlier shard build left is removed, since it
// would hide this index.
//
// Scratch files, in the working directory: "tempmodel.txt", removed at the
// end of a complete run (a run that ends early leaves it behind), and
// "temptokens.bin", the document records past the token budget (only when
// some pass it), removed with the token store, also when the build fails. Every
// output file is written to a temporary beside it and renamed over it when
// complete, so a run that dies leaves each either as it was or complete.
//
// On a terminal, standard error shows a live progress line for each pass
// and a summary at the end; when standard output is a terminal, the
// counter line of pass 2 ends with a newline.
#ifndef INDEX_BUILDER_SINGLE_BUILD_H_
#define INDEX_BUILDER_SINGLE_BUILD_H_

#include "index-build/build_settings.h"

namespace toolchain {

// Scratch model file written after pass 2.
inline constexpr char kModelScratchFile[] = "tempmodel.txt";

// Runs the single build of `settings` (pathOne and pathTwo walked in order,
// either kNoDirectory but not both; DIR, DIR/docs and DIR/queryvectors
// made by the caller; "hashed.dat" in the working directory unless
// settings.skipStopwords). Fatal conditions beside those of the passes and
// writers: a collection beyond one document index (more documents than it
// places, or with --trace a path longer than 100 bytes) keeps its message
// and gains a detail line naming the limit and --shard-size.
void buildSingleIndex(const BuildSettings& settings);

// The single build of `settings` (cut into shards of settings.shardSize
// documents) when the collection fits one document index, its pass 1 making
// the cut as it reads: false, with nothing printed (a live progress line on
// a terminal is erased) or written, when the cut needs a second shard, a
// path is longer than 100 bytes, or pass 1 meets an entry it would report
// or a fatal condition; the caller then cuts the collection itself.
bool buildSingleIndexIfFits(const BuildSettings& settings);

}  // namespace toolchain

#endif  // INDEX_BUILDER_SINGLE_BUILD_H_
