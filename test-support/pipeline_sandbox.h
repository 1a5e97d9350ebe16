// PipelineSandbox is a scratch layout in which the end-to-end tests run the
// programs as a user runs them:
//
//   ROOT/work/        working directory of every program run
//   ROOT/tovrin/      where marlet's "../tovrin/trel-results.txt" lands
//   ROOT/docs/        the document collection
//   ROOT/queries/     the query files
//   ROOT/trace/       the index directory (docs/ and queryvectors/)
//   ROOT/stopwords.txt, ROOT/thesaurus.txt, ROOT/weights.txt
//
// Programs get paths relative to work/ ("../docs" and so on), so the files
// they write hold the same text in every sandbox and two sandboxes can be
// compared byte for byte. The layout is removed with the object.
#ifndef TEST_SUPPORT_PIPELINE_SANDBOX_H_
#define TEST_SUPPORT_PIPELINE_SANDBOX_H_

#include <string>
#include <vector>

#include "test-support/marlet_outcome.h"
#include "test-support/test_support.h"

namespace toolchain {

class PipelineSandbox {
 public:
  // The stopword list of the standard collection.
  static constexpr const char* kStopwords = "the of a to by and with\n";

  // Creates the empty layout (work/, tovrin/, docs/, queries/).
  PipelineSandbox();
  PipelineSandbox(const PipelineSandbox&) = delete;
  PipelineSandbox& operator=(const PipelineSandbox&) = delete;

  // ROOT/`name`.
  std::string path(const std::string& name) const { return dir_.file(name); }

  // Writes `content` to ROOT/`name`, creating missing folders.
  void write(const std::string& name, const std::string& content) const;
  // Content of ROOT/`name` ("" when it cannot be read).
  std::string read(const std::string& name) const;

  // Writes the three documents of the standard collection to docs/ and its
  // stopword list to stopwords.txt.
  void writeStandardCollection() const;

  // Writes the standard queries to queries/ and the standard thesaurus (one
  // pair, "retriev" with a word that is no term) to thesaurus.txt.
  void writeStandardQueries() const;

  // Runs the program `program` of the build with `arguments` in work/.
  RunResult run(const std::string& program, const std::vector<std::string>& arguments) const;

  // tarnix on docs/ with stopwords.txt, writing weights.txt.
  RunResult runTarnix() const;

  // tarnix --trace ../trace on docs/ with stopwords.txt, and then stopword in
  // work/, so that work/hashed.dat is there for marlet. Both must succeed
  // (checked with gtest assertions). With `removeStopwords` false the
  // stopword list is left out of tarnix (its words become terms) while
  // work/hashed.dat still holds them.
  void buildIndex(bool removeStopwords = true) const;

  // Copies the index directory's docs/ files and work/hashed.dat from
  // `other` and creates trace/queryvectors/.
  void copyIndexFrom(const PipelineSandbox& other) const;

  // A sandbox, built once per test program, that holds the standard
  // collection and its index (buildIndex(!stopwordsAreTerms)): with
  // `stopwordsAreTerms` the words of the stopword list are vocabulary terms,
  // so a stopword that a query keeps shows in its vector. Tests copy from it
  // and must not change it.
  static const PipelineSandbox& standardIndex(bool stopwordsAreTerms = false);

  // marlet with `options` (before the five arguments), the query directory
  // ../queries, the trace ../trace, the thesaurus ../thesaurus.txt and the
  // two methods; returns its console and output files.
  MarletOutcome runMarlet(const std::vector<std::string>& options = {},
                          const std::string& irMethod = "1",
                          const std::string& weightMethod = "1") const;

 private:
  ScratchDir dir_;
};

}  // namespace toolchain

#endif  // TEST_SUPPORT_PIPELINE_SANDBOX_H_
