// The spine of tarnix: checks the command line, has the stopword program
// build the hashed stopword file, runs pass 1 (indexing_pass.h), writes the
// term weight file (which numbers the terms), runs pass 2 (postings_pass.h),
// writes the matrix to the scratch model file, runs the model pass
// (model_pass.h), writes the term weight file again with the final weights
// and removes its scratch files.
//
// Command line: [--trace DIR] [--jobs N] [--split-hyphens] pathOne pathTwo
// stopwordFile outPutPath, the options in any order ("--" ends them), or -h, --help or
// --version among the options. With --jobs N the passes run on N threads
// (default: the processors the process may use); every output byte, console
// line and status is the same for every N. Either directory may be "none" (exactly
// that word), which leaves it out of both walks; not both. A directory that
// cannot be listed gets the walker's "Invalid File Handle" line and a detail
// line on standard error at the start, and is then left out like "none". With --trace DIR the run also
// writes the index directory that marlet and search read (DIR/docs/vocabulary,
// DIR/docs/docindex, DIR/docs/model, and DIR/docs/hashed.dat: the stopword
// table indexed with, empty without stopword removal) after a complete run;
// DIR, DIR/docs and DIR/queryvectors are created before pass 1, and document
// paths longer than 100 bytes are refused. With --split-hyphens a hyphen
// inside a word separates two words in both passes, and the trace directory
// records it in DIR/docs/analysis (index_analysis.h).
//
// Scratch files, in the working directory: "tempmodel.txt", removed at the
// end of a complete run, and "hashed.dat", written by the stopword program
// and removed at the end only when this run started that program. A
// "hashed.dat" that was there before is set aside while the stopword program
// runs and put back when the run ends, however it ends. A run that ends
// early leaves "tempmodel.txt" behind.
//
// Every output file (term weight file, trace files, scratch model) is
// written to a temporary beside it and renamed over it when complete, so a
// run that dies leaves each either as it was or complete.
//
// On a terminal, standard error shows a live progress line for each pass
// and a summary at the end; when standard output is a terminal, the
// counter line of pass 2 ends with a newline.
#ifndef INDEX_BUILDER_BUILDER_DRIVER_H_
#define INDEX_BUILDER_BUILDER_DRIVER_H_

#include <string>
#include <vector>

#include "index-store/index_directory.h"

// Scratch model file written after pass 2 and read by the model pass.
inline constexpr char kModelScratchFile[] = "tempmodel.txt";
// The directory keyword that leaves a directory argument out.
inline constexpr char kNoDirectory[] = "none";

// Runs tarnix with `arguments` (the command-line words after the invocation
// name `invocationName`) and returns the exit status: 0 after a complete run
// or --help / --version. Fatal conditions are thrown as FatalError with
// their message, stream and status, among them:
// - a wrong argument count: "Usage: <invocationName>Orvane.exe pathOne
//   pathTwo stopwordFile outPutPath\n" and "Try '<invocationName> --help'.\n"
//   on standard error, status 1 (also for --trace without DIR);
// - --jobs without a positive decimal integer after it: "Error: --jobs needs
//   a positive integer\n" on standard error, status 1 (values beyond 256
//   count as 256);
// - both directories "none" or unlistable: "ERROR : Both paths cannot be
//   none/invalid. Exiting.\n" on standard output, status 1, nothing created;
// - the stopword program cannot be found or started, or exits with a
//   non-zero status: "Error: the stopword program failed\n" on standard
//   error, status 1;
// - a trace directory that cannot be created: "Error: unable to create
//   directory '<dir>'\n" on standard error, status 1;
// - a trace file that cannot be written: "Error opening file: <path>\n" on
//   standard output, status -1.
int runBuilder(const std::string& invocationName, const std::vector<std::string>& arguments);

// Writes the stopword table a run indexed with ("hashed.dat" of the working
// directory, or an empty table when `skipStopwords`) into `docsDirectory`
// as "hashed.dat". Failures as for every trace file ("Error opening file:
// <path>\n", standard output, status -1).
void writeStopwordTable(bool skipStopwords, const std::string& docsDirectory);

#endif  // INDEX_BUILDER_BUILDER_DRIVER_H_
