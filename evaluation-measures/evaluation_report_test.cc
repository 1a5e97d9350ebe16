/*
 * Tests the report in two ways: through the classes, by loading files and calling compute(), and
 * through the evaluate program, by comparing its exit status, output and error text. Both share
 * one example run and its judgements, whose scores are derived in the comment below, so the
 * expected numbers do not come from the code under test. The class tests compare values to within
 * 1e-12, and the program tests compare whole texts byte for byte. A change to the example
 * therefore has to be carried into the expected line tables and the formulas of the first test.
 */
#include "evaluation-measures/evaluation_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluation-measures/evaluation_settings.h"
#include "evaluation-measures/trec_qrels.h"
#include "evaluation-measures/trec_run.h"
#include "test-support/test_support.h"

namespace toolchain {

namespace {

// A run and judgements whose scores were worked out by hand.
//
// q1: by score d2 (.9), the tie at .8 in decreasing docno order d4 then d3,
//   d1 (.7), d5 (.6), d7 (.1); d1's second line (.2) takes no rank. The rank
//   column is ignored. Relevant: d3 at 3 (rel 1), d1 at 4 (rel 2), d7 at 6
//   (rel 3), so R = 3; d5 is judged 0, not relevant.
//   AP    = (1/3 + 2/4 + 3/6) / 3                           = 0.44444
//   P@10  = 3/10                                            = 0.3
//   Rprec = top 3 {d2, d4, d3} holds 1: 1/3                 = 0.33333
//   DCG   = 1/log2(4) + 2/log2(5) + 3/log2(7) = .5 + .86135 + 1.06862 = 2.42997
//   IDCG  = 3/log2(2) + 2/log2(3) + 1/log2(4) = 3 + 1.26186 + .5      = 4.76186
//   nDCG  = 2.42997 / 4.76186                               = 0.51030
//   (With the tie broken the other way d3 would be at 2 and AP 0.5; with the
//   repeated d1 taking a rank d7 would be at 7 and AP 0.42063.)
// q10: b (2.0), c (1.0), a (.5). Relevant b at 1 (rel 2), a at 3 (rel 1).
//   AP = (1/1 + 2/3) / 2 = 0.83333, P@10 = 0.2, Rprec = top 2 {b, c}: 1/2,
//   DCG = 2/1 + 1/log2(4) = 2.5, IDCG = 2 + 1/log2(3) = 2.63093,
//   nDCG = 0.95023.
// q2: one relevant document, no run line: 0 on every measure.
// q3: judged, but nothing relevant (0 and -1), and in the run: 0 on every
// measure. q4: not judged: ignored. q5: judged, nothing relevant, not in the
// run: 0 on every measure (as trec_eval -c counts it).
// Means over the 5 evaluated queries: map 1.27778/5 = 0.25556, P_10 0.5/5 =
// 0.1, Rprec 0.83333/5 = 0.16667, ndcg 1.46053/5 = 0.29211.
const char kRun[] =
    "q1 Q0 d2 7 0.9 t\n"
    "q1 Q0 d3 1 0.8 t\n"
    "q1\tQ0\td4  2\t.8\tt\n"
    "q10 Q0 a 1 0.5 t\n"
    "q1 Q0 d1 3 0.7 t\n"
    "q1 Q0 d1 4 0.2 t\n"
    "q1 Q0 d5 5 6e-1 t\n"
    "\n"
    "q10 Q0 c 2 1 t\n"
    "q10 Q0 b 3 2.0 t\n"
    "q3 Q0 a 1 1.0 t\n"
    "q4 Q0 z 1 1.0 t\n"
    "q1 Q0 d7 6 0.1 t";
// The lines of q1 are split around those of q10, so a query's judgements must be gathered from
// anywhere in the file. The grades cover each side of the default relevance level of 1: positive,
// 0 and negative.
const char kQrels[] =
    "q1 0 d1 2\n"
    "q1 0 d3 1\n"
    "q1 0 d5 0\n"
    "q10 0 a 1\n"
    "q10 0 b 2\n"
    "q1 0 d7 3\n"
    "q2 0 x 1\n"
    "q3 0 a 0\n"
    "q3 0 b -1\n"
    "q5 0 a 0\n";

// The summary expected without -q, in the order of the default measures. The values are the
// five-query means rounded to four decimals, so map 0.25556 reads 0.2556.
const char kAllLines[] =
    "map\tall\t0.2556\n"
    "P_10\tall\t0.1000\n"
    "Rprec\tall\t0.1667\n"
    "ndcg_cut_10\tall\t0.2921\n"
    "num_q\tall\t5\n";
// Queries appear in byte order of their ids, which puts q10 between q1 and q2. q4 has no lines
// because it is not judged, while q2 and q5 have zero lines although the run lacks them.
const char kPerQueryLines[] =
    "map\tq1\t0.4444\n"
    "P_10\tq1\t0.3000\n"
    "Rprec\tq1\t0.3333\n"
    "ndcg_cut_10\tq1\t0.5103\n"
    "map\tq10\t0.8333\n"
    "P_10\tq10\t0.2000\n"
    "Rprec\tq10\t0.5000\n"
    "ndcg_cut_10\tq10\t0.9502\n"
    "map\tq2\t0.0000\n"
    "P_10\tq2\t0.0000\n"
    "Rprec\tq2\t0.0000\n"
    "ndcg_cut_10\tq2\t0.0000\n"
    "map\tq3\t0.0000\n"
    "P_10\tq3\t0.0000\n"
    "Rprec\tq3\t0.0000\n"
    "ndcg_cut_10\tq3\t0.0000\n"
    "map\tq5\t0.0000\n"
    "P_10\tq5\t0.0000\n"
    "Rprec\tq5\t0.0000\n"
    "ndcg_cut_10\tq5\t0.0000\n";

// Tight enough to tell the full formulas from the five-decimal figures in the comment above, yet
// loose enough for rounding differences from adding terms in another order.
constexpr double kTolerance = 1e-12;

// The values of the default measures: map, P_10, Rprec, ndcg_cut_10.
void expectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  // A size mismatch has to stop here, since the loop indexes both vectors by the length of the
  // first. ASSERT_EQ returns from this helper only, so the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << i;
}

// Checks the parsed ranking first and the scores after it, so that a fault in reading or ordering
// the run shows up apart from a fault in the arithmetic.
TEST(EvaluationReportTest, ScoresTheHandWorkedExample) {
  ScratchDir dir;
  writeFile(dir.file("run"), kRun);
  writeFile(dir.file("qrels"), kQrels);
  TrecRun run = TrecRun::load(dir.file("run"));
  TrecQrels qrels = TrecQrels::load(dir.file("qrels"));

  EXPECT_EQ(run.ranking("q1"), (std::vector<std::string_view>{"d2", "d4", "d3", "d1", "d5", "d7"}));
  // A query without a run line yields an empty ranking, which is what lets compute() score q2 and
  // q5 like any other query.
  EXPECT_TRUE(run.ranking("q2").empty());

  EvaluationReport report = EvaluationReport::compute(run, qrels);
  ASSERT_EQ(report.queries().size(), 5u);
  const char* ids[] = {"q1", "q10", "q2", "q3", "q5"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(report.queries()[i].queryId, ids[i]);
  // Written as formulas because rounded decimals would miss the tolerance. In the last one the
  // numerator takes grades 1, 2 and 3 at ranks 3, 4 and 6, and the denominator takes the same
  // grades sorted 3, 2, 1 at ranks 1 to 3.
  const std::vector<double> q1 = {(1.0 / 3 + 2.0 / 4 + 3.0 / 6) / 3, 0.3, 1.0 / 3,
                                  (1 / std::log2(4.0) + 2 / std::log2(5.0) + 3 / std::log2(7.0)) /
                                      (3 + 2 / std::log2(3.0) + 1 / std::log2(4.0))};
  const std::vector<double> q10 = {(1 + 2.0 / 3) / 2, 0.2, 0.5, 2.5 / (2 + 1 / std::log2(3.0))};
  const std::vector<double> zero(4, 0.0);
  expectValues(report.queries()[0].values, q1);
  expectValues(report.queries()[1].values, q10);
  for (size_t i = 2; i < 5; ++i) expectValues(report.queries()[i].values, zero);
  std::vector<double> means;
  // The other three queries add 0 to the sum but still count in the divisor, hence 5 and not 2.
  for (size_t m = 0; m < 4; ++m) means.push_back((q1[m] + q10[m]) / 5);
  expectValues(report.means(), means);
  // The second d1 line of q1 is reported as a repeat, with its position in the file: the sixth
  // line, counted from 1 across all queries.
  ASSERT_EQ(run.repeats().size(), 1u);
  EXPECT_EQ(run.repeats()[0].queryId, "q1");
  EXPECT_EQ(run.repeats()[0].docno, "d1");
  EXPECT_EQ(run.repeats()[0].lineNumber, 6);
  EXPECT_EQ(run.tag(), "t");

  // Only the judged queries the run holds: q1, q10 and q3.
  EvaluationSettings runQueries;
  runQueries.countMissingQueries = false;
  const EvaluationReport held = EvaluationReport::compute(run, qrels, runQueries);
  ASSERT_EQ(held.queries().size(), 3u);
  EXPECT_EQ(held.queries()[2].queryId, "q3");
  // The divisor falls to 3 because q2 and q5 drop out while q3 stays, with its 0. The map mean
  // thus rises from 0.25556 to 1.27778/3 = 0.42593.
  EXPECT_NEAR(held.means()[0], (q1[0] + q10[0]) / 3, kTolerance);
}

// Document a is judged 0 and then 2. If the later grade replaced the first, a would be relevant
// and the count would be 2; with the first kept, only b counts.
TEST(EvaluationReportTest, FirstJudgementOfADocumentCounts) {
  QueryJudgments judgments;
  judgments.add("a", 0);
  judgments.add("a", 2);
  judgments.add("b", 1);
  EXPECT_EQ(judgments.relevance("a"), 0);
  // An unjudged document gives nullopt and not 0, a difference that bpref and the judged measure
  // depend on.
  EXPECT_EQ(judgments.relevance("missing"), std::nullopt);
  EXPECT_EQ(judgments.relevantCount(), 1);
}

// With an empty run and empty judgements there is nothing to average, yet the report still prints
// a line for each measure and num_q 0, with no NaN.
TEST(EvaluationReportTest, NoEvaluatedQueryGivesZeroMeans) {
  EXPECT_EQ(EvaluationReport::compute(TrecRun(), TrecQrels()).format(false),
            "map\tall\t0.0000\nP_10\tall\t0.0000\nRprec\tall\t0.0000\n"
            "ndcg_cut_10\tall\t0.0000\nnum_q\tall\t0\n");
}

// The evaluate program, run as a user would.

struct EvaluateFiles {
  // `dir` has to stay the first member: members are initialized in declaration order, and the two
  // paths below are built from it.
  ScratchDir dir;
  std::string run = dir.file("run");
  std::string qrels = dir.file("qrels");
  EvaluateFiles(const std::string& runText, const std::string& qrelsText) {
    writeFile(run, runText);
    writeFile(qrels, qrelsText);
  }
};

// The caller passes the file paths within `arguments`, so a test can place options before, between
// or after them, or leave a file out.
RunResult evaluate(const EvaluateFiles& files, const std::vector<std::string>& arguments) {
  return runIn(files.dir.path(), programPath("evaluate"), arguments);
}

TEST(EvaluateProgramTest, PrintsMeansAndPerQueryLines) {
  EvaluateFiles files(kRun, kQrels);
  RunResult plain = evaluate(files, {files.run, files.qrels});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, kAllLines);
  // With -q the summary is unchanged and simply follows the per-query lines.
  const std::string perQuery = std::string(kPerQueryLines) + kAllLines;
  // The option is accepted in front of the paths, between them and after them, with the same
  // output each time.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"-q", files.run, files.qrels},
                                             {files.run, "-q", files.qrels},
                                             {files.run, files.qrels, "-q"}}) {
    RunResult result = evaluate(files, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, perQuery) << arguments[0] << " " << arguments[1];
  }
  // The repeated d1 line draws a warning on the error stream only: the status is still 0 and the
  // report on standard output is untouched.
  EXPECT_EQ(plain.err, "evaluate: warning: " + files.run +
                           ":6: document 'd1' is listed again for query 'q1'; only its first "
                           "place in score order counts\n");
}

// Besides the padding, this layout changes the order: Rprec comes before P_10, the reverse of the
// default layout.
TEST(EvaluateProgramTest, TrecLayout) {
  EvaluateFiles files(kRun, kQrels);
  RunResult result = evaluate(files, {"--trec", files.run, files.qrels});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "runid                 \tall\tt\n"
            "num_q                 \tall\t5\n"
            "map                   \tall\t0.2556\n"
            "Rprec                 \tall\t0.1667\n"
            "P_10                  \tall\t0.1000\n"
            "ndcg_cut_10           \tall\t0.2921\n");
  RunResult perQuery = evaluate(files, {files.run, files.qrels, "--trec", "-q"});
  EXPECT_EQ(perQuery.status, 0);
  // Cuts out the four lines of q1, the first query. Each has 33 bytes: 22 for the padded name,
  // then 11 for a tab, "q1", a tab, a value of six bytes such as "0.4444", and the newline.
  EXPECT_EQ(perQuery.out.substr(0, size_t{4} * (22 + 11)),
            "map                   \tq1\t0.4444\n"
            "Rprec                 \tq1\t0.3333\n"
            "P_10                  \tq1\t0.3000\n"
            "ndcg_cut_10           \tq1\t0.5103\n");
  // The tail must equal the whole output of the run without -q, so runid and num_q come after the
  // per-query lines and not at the top.
  EXPECT_EQ(perQuery.out.substr(perQuery.out.size() - result.out.size()), result.out);
}

// Each case spoils one of the two files and leaves the other valid, so the message can only
// concern the spoiled one.
TEST(EvaluateProgramTest, MalformedLinesStopTheRun) {
  const std::string goodRun = "q1 Q0 d1 1 0.5 t\n";
  const std::string goodQrels = "q1 0 d1 1\n";
  struct Case {
    const char* run;
    const char* qrels;
    const char* message;  // after "Error: <path>"
  };
  static const Case kCases[] = {
      {"q1 Q0 d1 1 0.5\n", nullptr, ":1: malformed run line\n"},
      {"q1 Q0 d1 1 0.5 t\nq1 Q0 d2 2 0.4 t x\n", nullptr, ":2: malformed run line\n"},
      {"\nq1 Q0 d1 1 high t\n", nullptr, ":2: malformed run line\n"},
      {"q1 Q0 d1 1 nan t\n", nullptr, ":1: malformed run line\n"},
      {"q1 Q0 d1 1 1e t\n", nullptr, ":1: malformed run line\n"},
      {"q1 Q0 d1 1 0.5x t\n", nullptr, ":1: malformed run line\n"},
      {nullptr, "q1 0 d1\n", ":1: malformed qrels line\n"},
      {nullptr, "q1 0 d1 1\nq1 0 d2 1 x\n", ":2: malformed qrels line\n"},
      {nullptr, "q1 0 d1 1.5\n", ":1: malformed qrels line\n"},
      {nullptr, "q1 0 d1 yes\n", ":1: malformed qrels line\n"},
  };
  for (const Case& c : kCases) {
    EvaluateFiles files(c.run != nullptr ? c.run : goodRun,
                        c.qrels != nullptr ? c.qrels : goodQrels);
    RunResult result = evaluate(files, {files.run, files.qrels});
    const std::string& badPath = c.run != nullptr ? files.run : files.qrels;
    EXPECT_EQ(result.status, 1) << c.message;
    // Nothing reaches standard output on failure, not even part of a report.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + badPath + c.message);
  }
}

TEST(EvaluateProgramTest, UnopenableFilesAndWrongUsage) {
  EvaluateFiles files("q1 Q0 d1 1 0.5 t\n", "q1 0 d1 1\n");
  // This path is never written to, so opening it must fail. The directory below does exist but
  // must be refused with the same message.
  const std::string missing = files.dir.file("missing");
  const std::string directory = files.dir.path();
  const std::string usage =
      "Usage: evaluate RUN QRELS [RUN2 ...] [-q] [-m MEASURE ...] [-l LEVEL] "
      "[-c | --only-run-queries] [--trec | --json | --csv] [--pr] [--iprec ceil|trec_eval] "
      "[--test t|randomization] [--correction holm|none] [--plot FILE.svg] "
      "[--plot-queries FILE.svg]\nTry 'evaluate --help'.\n";
  const std::string kLevelRange = "from -1000000000 to 1000000000";
  const std::string kLevelError = "Error: -l needs a whole number " + kLevelRange + "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Built from the scratch paths of this test, so the table cannot be a static constant like the
  // one in the test above. The cases cover unreadable paths, missing arguments, bad option values,
  // options that exclude each other, and standard input named for both files.
  const Case cases[] = {
      {{missing, files.qrels}, "Error: cannot open '" + missing + "'\n"},
      {{files.run, directory}, "Error: cannot open '" + directory + "'\n"},
      {{}, usage},
      {{"-q"}, usage},
      {{files.run}, usage},
      // A third path is a second run, read as one.
      {{files.run, files.qrels, files.qrels},
       "Error: " + files.qrels + ":1: malformed run line\nevaluate: '" + files.qrels +
           "' looks like qrels: evaluate takes RUN then QRELS, then more runs\n"},
      {{files.run, files.qrels, "-x"}, usage},
      {{files.run, files.qrels, "-m"}, usage},
      {{files.run, files.qrels, "-m", "mpa"},
       "Error: unknown measure 'mpa'\nevaluate: did you mean 'map'? the measures are num_ret, "
       "num_rel, num_rel_ret, map, Rprec, bpref, recip_rank[.k], iprec_at_recall, P.k, recall.k, "
       "ndcg, ndcg_cut.k, map_cut.k, success.k, judged.k, all_trec (k a cutoff or a list: "
       "P.5,10)\n"},
      {{files.run, files.qrels, "-m", "P.5,0"},
       "Error: measure 'P.5,0' needs whole cutoffs from 1\nevaluate: cutoffs are whole numbers "
       "from 1 to 1000000000, not '0'\n"},
      {{files.run, files.qrels, "-l", "two"},
       kLevelError + "evaluate: -l takes a whole number " + kLevelRange + ", not 'two'\n"},
      {{files.run, files.qrels, "-l", "99999999999"},
       kLevelError + "evaluate: -l takes a whole number " + kLevelRange + ", not '99999999999'\n"},
      {{files.run, files.qrels, "-l"},
       kLevelError + "evaluate: -l takes a whole number " + kLevelRange + ", and none was given\n"},
      {{files.run, files.qrels, "--test", "wilcoxon"},
       "Error: --test takes t or randomization, not 'wilcoxon'\n"},
      {{files.run, files.qrels, "--correction", "bonferroni"},
       "Error: --correction takes holm or none, not 'bonferroni'\n"},
      {{files.run, files.qrels, "--json", "--csv"},
       "Error: choose one of --trec, --json and --csv\n"},
      {{files.run, files.qrels, "--trec", "--json"},
       "Error: choose one of --trec, --json and --csv\n"},
      {{"-", "-"}, "Error: standard input ('-') can hold only one of the files\n"},
  };
  for (const Case& c : cases) {
    RunResult result = evaluate(files, c.arguments);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.out, "");
    // The whole error text is compared, so rewording a message or a hint, or adding a line to the
    // usage text, means updating this table.
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace

}  // namespace toolchain
