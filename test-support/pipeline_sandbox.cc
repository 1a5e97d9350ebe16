/*
 * Lays out a scratch folder tree, fills it with a small fixed collection and runs the programs in
 * it. buildIndex runs tarnix and then stopword; runMarlet works on what they leave, together with
 * the queries and the thesaurus, and gathers its output files. standardIndex builds each of its
 * two variants on first use, and copyIndexFrom carries such an index into another sandbox, so a
 * test can start from it without building its own.
 */
#include "test-support/pipeline_sandbox.h"

#include <gtest/gtest.h>

namespace toolchain {

namespace {

// Three short documents whose vocabulary has two terms frequent enough to be
// selected by the model pass (retriev, docum), so term weights are not all 0.
constexpr const char* kDocuments[][2] = {
    {"d1",
     "Information retrieval of text documents. Retrieval systems rank documents by the terms of "
     "a query.\n"},
    {"d2",
     "Stemming reduces words to stems; retrieval of stems joins inflected forms of "
     "documents.\n"},
    {"d3",
     "A thesaurus relates synonyms. Query expansion with a thesaurus helps retrieval of "
     "documents and queries.\n"},
};

// Two queries with terms, stopwords and a thesaurus term.
constexpr const char* kQueries[][2] = {
    {"q1", "Retrieval of documents with a thesaurus\n"},
    {"q2", "stemming words\n"},
};

// Paths from the sandbox root that make up a copied index: three files of tarnix's trace and the
// table that stopword writes into work/.
constexpr const char* kIndexFiles[] = {"trace/docs/vocabulary", "trace/docs/docindex",
                                       "trace/docs/model", "work/hashed.dat"};

}  // namespace

PipelineSandbox::PipelineSandbox() {
  for (const char* folder : {"work", "tovrin", "docs", "queries"}) makeDir(path(folder));
}

void PipelineSandbox::write(const std::string& name, const std::string& content) const {
  writeFile(path(name), content);
}

std::string PipelineSandbox::read(const std::string& name) const { return readFile(path(name)); }

void PipelineSandbox::writeStandardCollection() const {
  for (const auto& document : kDocuments) write(std::string("docs/") + document[0], document[1]);
  write("stopwords.txt", kStopwords);
}

void PipelineSandbox::writeStandardQueries() const {
  for (const auto& query : kQueries) write(std::string("queries/") + query[0], query[1]);
  write("thesaurus.txt", "retriev (0.5) search\n");
}

RunResult PipelineSandbox::run(const std::string& program,
                               const std::vector<std::string>& arguments) const {
  // The bare program name goes along as the last argument, so a program that quotes its own name
  // gives the same text in every sandbox.
  return runIn(path("work"), programPath(program), arguments, program);
}

RunResult PipelineSandbox::runTarnix() const {
  return run("tarnix", {"../docs", "none", "../stopwords.txt", "../weights.txt"});
}

void PipelineSandbox::buildIndex(bool removeStopwords) const {
  RunResult built = run(
      "tarnix", {"--trace", "../trace", "../docs", "none",
                 removeStopwords ? "../stopwords.txt" : "../no-stopwords.txt", "../weights.txt"});
  // A failed assertion leaves only buildIndex: stopword is not run after a failed tarnix, and the
  // caller goes on.
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  RunResult hashed = run("stopword", {"../stopwords.txt"});
  ASSERT_EQ(hashed.status, 0) << hashed.out << hashed.err;
}

void PipelineSandbox::copyIndexFrom(const PipelineSandbox& other) const {
  // An unreadable file reads as an empty string, so one that is missing in other turns up here as
  // an empty file.
  for (const char* file : kIndexFiles) write(file, other.read(file));
  makeDir(path("trace/queryvectors"));
}

const PipelineSandbox& PipelineSandbox::standardIndex(bool stopwordsAreTerms) {
  // Static objects, so their folders are removed when the test program ends.
  static const PipelineSandbox standard[2];
  // Slot 0 is for the index with stopwords removed, slot 1 for the one that keeps them as terms,
  // and only the slot asked for is filled. The flags are plain bools, so calls must come from one
  // thread at a time.
  static bool built[2] = {false, false};
  const PipelineSandbox& sandbox = standard[stopwordsAreTerms ? 1 : 0];
  bool& done = built[stopwordsAreTerms ? 1 : 0];
  if (!done) {
    // Set before the build, so a build that fails is reported once and not tried again; later
    // callers get the sandbox as it was left.
    done = true;
    sandbox.writeStandardCollection();
    sandbox.buildIndex(!stopwordsAreTerms);
  }
  return sandbox;
}

MarletOutcome PipelineSandbox::runMarlet(const std::vector<std::string>& options,
                                         const std::string& irMethod,
                                         const std::string& weightMethod) const {
  // The arguments go by position: options first, then the three paths, then the two methods, so
  // the order of these appends matters.
  std::vector<std::string> arguments = options;
  for (const char* argument : {"../queries", "../trace", "../thesaurus.txt"}) {
    arguments.emplace_back(argument);
  }
  arguments.push_back(irMethod);
  arguments.push_back(weightMethod);
  MarletOutcome outcome;
  outcome.run = run("marlet", arguments);
  // These paths start at the sandbox root, while marlet's own start at work/: its
  // ../tovrin/trel-results.txt is tovrin/trel-results.txt here.
  outcome.vectors = read("trace/queryvectors/vector.001");
  outcome.names = read("trace/queryname.txt");
  outcome.counts = read("trace/queryvectors/query_matrix_count.txt");
  outcome.results = read("tovrin/trel-results.txt");
  return outcome;
}

}  // namespace toolchain
