// buildStopwordTable turns a plain stopword list into the hashed stopword
// file that stopword removal loads (see text-analysis/stopword_table.h for
// its format). It is the whole work of the `stopword` program.
//
// A word of the list is a maximal run of bytes other than blank, tab,
// newline, vertical tab, form feed and carriage return, taken exactly as it
// stands (no case folding, no length limit). Each word goes to bucket
// stopwordHash(word); duplicates stay. The output has one line per bucket in
// bucket order: the bucket number, then " " and a word for each word of the
// bucket in list order.
#ifndef STOPWORD_BUILDER_STOPWORD_TABLE_BUILDER_H_
#define STOPWORD_BUILDER_STOPWORD_TABLE_BUILDER_H_

#include <string>

namespace toolchain {

// Reads the stopword list at `inputPath` and writes the table of
// `bucketCount` buckets (positive; the tool chain uses kStopwordBuckets) to
// `outputPath`, created or truncated.
//
// Fatal conditions (FatalError, standard output, status 1): the list cannot
// be opened or is a directory: "error open file:" + inputPath + "\n", and the
// output is not touched; the output cannot be opened for writing:
// "error open file:" + outputPath + "\n". A read error part way through the
// list ends the list there.
void buildStopwordTable(int bucketCount, const std::string& inputPath,
                        const std::string& outputPath);

}  // namespace toolchain

#endif  // STOPWORD_BUILDER_STOPWORD_TABLE_BUILDER_H_
