// The shard plan ("tarnix --shard-plan"): the shard build (shard_build.h)
// as separate tarnix runs, the steps, that hand files to each other in the
// folder DIR/shard-plan, so the shards can be built by several processes
// on any machines that share the file system. The plan is printed as one
// shell command line per step, each of the form
//   cd 'WORKDIR' && 'TARNIX' --shard-step STEP NUMBER OPTIONS ARGUMENTS
// (OPTIONS the build's --trace, --shard-size and --jobs, ARGUMENTS its four)
// in five groups separated by a line holding only "wait"; the steps of one
// group may run at the same time, a group only after the one before it:
//   cut S       walks the collection, runs the stopword program and keeps
//               its table as DIR/shard-plan/hashed.dat (the working
//               folder's hashed.dat is put back as it was), writes each
//               shard's paths and the manifest (S: the shard count the
//               plan was made for; a collection that now cuts into another
//               number of shards fails the step)
//   count I     pass 1 over shard I: its term counts
//   merge S     adds the term counts in shard order: the vocabulary
//   rows I      pass 2 over shard I: its docindex, model and long-path
//               files and its model sums
//   finish S    adds the model sums in shard order, writes the term weight
//               file, the vocabulary and the manifest, and removes
//               DIR/shard-plan
// The steps after the cut remove stopwords with DIR/shard-plan/hashed.dat.
// Run in order, the steps write the same bytes as the one-process build.
#ifndef INDEX_BUILDER_SHARD_PLAN_H_
#define INDEX_BUILDER_SHARD_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>

#include "index-build/shard_build.h"
#include "index-directory/index_directory.h"
#include "platform/folder_lock.h"

namespace toolchain {

// Walks and cuts the collection and prints the plan on standard output.
// `tarnixPath` is the program the steps run.
void printShardPlan(const BuildSettings& settings, const std::string& tarnixPath);

// True when `name` names a step.
bool isShardStep(const std::string& name);

// How a run holds the working folder and the index folder: the count and
// rows steps of a group may run side by side (each writes files of its
// own) and share them;
// the cut, merge and finish steps, which run alone, and a run that is no
// step (`step` empty) hold it alone.
FolderLock::Mode shardStepLockMode(const std::optional<std::string>& step);

// Runs step `name` with its number `number`. Fatal conditions beside those
// of the passes and writers: a missing or malformed file of an earlier step
// ("Error: shard step '<name>' needs the files of the steps before it\n" or
// the reader's message, standard error, status 1), a shard number outside
// the plan and a cut that no longer matches the plan ("Error: the
// collection cuts into <n> shards, the plan was made for <S>\n", standard
// error, status 1).
void runShardStep(const std::string& name, int64_t number, const BuildSettings& settings);

}  // namespace toolchain

#endif  // INDEX_BUILDER_SHARD_PLAN_H_
