// The spine of tarnix: checks the command line and runs one of its builds.
// The builds are
// - the single build (single_build.h): one document index for the whole
//   collection;
// - with --shard-size M (and --trace DIR), the shard build (shard_build.h):
//   the collection in shards of at most M documents, one index for marlet
//   and search;
// - with --shard-plan, the plan of that build (shard_plan.h), printed as
//   steps, one command line each; nothing else happens;
// - with --shard-step NAME NUMBER, one step of such a plan.
// Before a build the driver checks both directory arguments, creates DIR,
// takes the index folder's lock DIR/writer.lock (held to the end of the run,
// removed then; the count and rows steps of a plan share it), creates
// DIR/docs and DIR/queryvectors (a plan's cut step only, among the steps)
// and has the stopword program build the hashed stopword file.
//
// Command line: [--trace DIR] [--jobs N] [--split-hyphens] [--shard-size M|auto]
// [--shard-plan | --shard-step NAME NUMBER] [--format files|trec|jsonl|tsv]
// [--fields LIST] [--id-field NAME] [--skip-duplicates] pathOne pathTwo
// stopwordFile outPutPath, the options in any order ("--" ends them), or -h, --help or
// --version among the options. With --jobs N the passes run on N threads
// (default: the processors the process may use); every output byte, console
// line and status is the same for every N. Either directory may be "none"
// (exactly that word), which leaves it out of both walks; not both. A
// directory that cannot be listed gets the walker's "Invalid File Handle"
// line and a detail line on standard error at the start, and is then left
// out like "none". With --trace DIR the run also writes the index directory
// that marlet and search read (index-directory/index_directory.h) after a
// complete run; without --shard-size M it is --shard-size auto: the single
// build when the collection fits one document index (at most 30011
// documents it places, names of at most 100 bytes), else the shard build
// with the largest shards that fit, announced once on standard error
// ("tarnix: the collection does not fit one document index ...").
// With a record format (--format, record-input/record_options.h) every file
// holds records, each a document named by its id (record_source.h); files
// ending in ".gz" or ".zst" are read decompressed in every format. With --split-hyphens a hyphen
// inside a word separates two words in both passes, and the trace directory records it in
// DIR/docs/analysis (index_analysis.h).
//
// Scratch files, in the working directory: the single build's
// "tempmodel.txt" and "temptokens.bin" (single_build.h), the shard build's
// "temptokens-<shard>.bin" (one per shard whose records pass the token
// budget), and "hashed.dat", written by the stopword program and removed at
// the end only when this run started that program. A "hashed.dat" that was
// there before is set aside while the stopword program runs and put back
// when the run ends, however it ends. The run holds the working directory
// by its lock file "tarnix.lock" (platform/folder_lock.h).
#ifndef INDEX_BUILDER_BUILDER_DRIVER_H_
#define INDEX_BUILDER_BUILDER_DRIVER_H_

#include <functional>
#include <string>
#include <vector>

namespace toolchain {

// Runs tarnix with `words` (the command-line words after the invocation
// name `invocationName`) and returns the exit status: 0 after a complete run
// or --help / --version. Fatal conditions are thrown as FatalError with
// their message, stream and status, among them:
// - a wrong argument count: "Usage: <invocationName>Orvane.exe pathOne
//   pathTwo stopwordFile outPutPath\n" and "Try '<invocationName> --help'.\n"
//   on standard error, status 1 (also for --trace without DIR, and for
//   --shard-plan together with --shard-step);
// - --jobs without a positive decimal integer after it: "Error: --jobs needs
//   a positive integer\n" on standard error, status 1 (values beyond 256
//   count as 256);
// - the shard options on standard error, status 1: "Error: --shard-size
//   needs a positive integer of at most 30011\n", "Error: --shard-step
//   needs a step name and number\n", "Error: --shard-plan and --shard-step
//   need --shard-size M\n", "Error: --shard-size needs --trace DIR\n";
// - the record options on standard error, status 1: "Error: --format needs
//   files, trec, jsonl or tsv\n", "Error: --fields needs a name\n" (and
//   --id-field), "Error: --fields, --id-field and --skip-duplicates need
//   --format trec, jsonl or tsv\n", "Error: --id-field needs --format
//   jsonl\n", "Error: --fields with --format tsv needs column numbers (the
//   id is 1)\n";
// - both directories "none" or unlistable: "ERROR : Both paths cannot be
//   none/invalid. Exiting.\n" on standard output, status 1, nothing created;
// - the stopword program cannot be found or started, or exits with a
//   non-zero status: "Error: the stopword program failed\n" on standard
//   error, status 1;
// - a trace directory that cannot be created: "Error: unable to create
//   directory '<dir>'\n" on standard error, status 1;
// - another run writing the index folder DIR (--trace DIR, --postings-only
//   DIR): "tarnix: another tarnix run is writing the index folder
//   '<absolute DIR>' (pid N)\n" on standard error, status 1, before
//   anything is written there;
// - a trace file that cannot be written: "Error opening file: <path>\n" on
//   standard output, status -1.
int runBuilder(const std::string& invocationName, const std::vector<std::string>& words);

// Makes "hashed.dat" in the working directory from the stopword list at its
// argument, as the stopword program does; throws FatalError on failure.
using StopwordTableMaker = std::function<void(const std::string& stopwordFile)>;

// The same run, with the stopword table made by `makeTable` in this process
// in place of starting the stopword program (an empty function starts the
// program): for callers that run a build in process, where no stopword
// program stands beside the executable.
int runBuilder(const std::string& invocationName, const std::vector<std::string>& words,
               const StopwordTableMaker& makeTable);

// The same run with its scratch files, "hashed.dat" and the lock
// "tarnix.lock" in the existing folder `scratchFolder` in place of the
// working directory (which is neither read nor changed; "." is the working
// directory, as runBuilder does). With a folder other than "." `makeTable`
// must be given and make "hashed.dat" inside `scratchFolder`: the stopword
// program would write it into the working directory. For callers that must
// not change the process's working directory (other threads' relative paths
// would change with it); the command-line paths keep their meaning.
int runBuilderIn(const std::string& scratchFolder, const std::string& invocationName,
                 const std::vector<std::string>& words, const StopwordTableMaker& makeTable);

}  // namespace toolchain

#endif  // INDEX_BUILDER_BUILDER_DRIVER_H_
