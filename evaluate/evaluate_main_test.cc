// The evaluate program's options beyond the default report, run as a user
// would: measure selection, relevance level, which queries count, the
// machine-readable outputs, standard input, and the files it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/test_support.h"

namespace toolchain {

namespace {

struct Files {
  ScratchDir dir;
  std::string run = dir.file("run");
  std::string qrels = dir.file("qrels");
  Files(const std::string& runText, const std::string& qrelsText) {
    writeFile(run, runText);
    writeFile(qrels, qrelsText);
  }
  RunResult evaluate(const std::vector<std::string>& arguments) const {
    return runIn(dir.path(), programPath("evaluate"), arguments);
  }
};

// q1: a (grade 2) at 1, b (0) at 2, c (1) at 3, x (unjudged) at 4. At level
// 1 R = 2 and N = 1 (b): P_1 1, P_3 2/3, recip_rank 1, bpref (1 + (1 -
// 1/1)) / 2 = 0.5, map (1 + 2/3) / 2 = 0.8333, judged_4 3/4. At level 2 R =
// 1 and N = 2 (b, c): P_3 1/3, bpref 1, map 1.
const char kRun[] = "q1 Q0 a 1 0.9 r\nq1 Q0 b 2 0.8 r\nq1 Q0 c 3 0.7 r\nq1 Q0 x 4 0.6 r\n";
const char kQrels[] = "q1 0 a 2\nq1 0 b 0\nq1 0 c 1\n";

TEST(EvaluateOptionsTest, MeasuresInTheOrderGivenAndTrecEvalsOrderWithTrec) {
  Files files(kRun, kQrels);
  const std::vector<std::string> measures = {"-m", "P.1,3", "-m", "recip_rank",
                                             "-m", "bpref", "-m", "judged_4"};
  std::vector<std::string> arguments = measures;
  arguments.insert(arguments.end(), {files.run, files.qrels});
  RunResult plain = files.evaluate(arguments);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out,
            "P_1\tall\t1.0000\nP_3\tall\t0.6667\nrecip_rank\tall\t1.0000\nbpref\tall\t0.5000\n"
            "judged_4\tall\t0.7500\nnum_q\tall\t1\n");

  arguments.emplace_back("--trec");
  RunResult trec = files.evaluate(arguments);
  EXPECT_EQ(trec.out,
            "runid                 \tall\tr\n"
            "num_q                 \tall\t1\n"
            "bpref                 \tall\t0.5000\n"
            "recip_rank            \tall\t1.0000\n"
            "P_1                   \tall\t1.0000\n"
            "P_3                   \tall\t0.6667\n"
            "judged_4              \tall\t0.7500\n");

  // Grade 2 and above is relevant; -l 2 changes the binary measures only.
  arguments = {"-l", "2",   "-m", "P.3",  "-m",      "bpref",
               "-m", "map", "-m", "ndcg", files.run, files.qrels};
  RunResult level = files.evaluate(arguments);
  RunResult levelOne = files.evaluate({"-m", "ndcg", files.run, files.qrels});
  EXPECT_EQ(level.out.substr(0, 47), "P_3\tall\t0.3333\nbpref\tall\t1.0000\nmap\tall\t1.0000\n");
  EXPECT_EQ(level.out.substr(47), levelOne.out);
}

TEST(EvaluateOptionsTest, TrecLayoutPlacesTheInterpolatedPrecisions) {
  Files files(kRun, kQrels);
  RunResult result = files.evaluate({"--trec", "--pr", files.run, files.qrels});
  EXPECT_EQ(result.status, 0);
  // R = 2, found at ranks 1 and 3: 1 up to recall 0.5, then 2/3.
  std::string expected =
      "runid                 \tall\tr\n"
      "num_q                 \tall\t1\n"
      "map                   \tall\t0.8333\n"
      "Rprec                 \tall\t0.5000\n";
  for (const char* level : {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50"}) {
    expected += std::string("iprec_at_recall_") + level + "  \tall\t1.0000\n";
  }
  for (const char* level : {"0.60", "0.70", "0.80", "0.90", "1.00"}) {
    expected += std::string("iprec_at_recall_") + level + "  \tall\t0.6667\n";
  }
  expected +=
      "P_10                  \tall\t0.2000\n"
      "ndcg_cut_10           \tall\t" +
      files.evaluate({files.run, files.qrels}).out.substr(64, 7);
  EXPECT_EQ(result.out, expected);

  // Chosen with -m, the precisions stand once, where -m puts them.
  RunResult chosen = files.evaluate({"-m", "iprec_at_recall", "--pr", files.run, files.qrels});
  EXPECT_EQ(chosen.out.substr(0, 32), "iprec_at_recall_0.00\tall\t1.0000\n");
  EXPECT_TRUE(chosen.out.ends_with("\niprec_at_recall_1.00\tall\t0.6667\nnum_q\tall\t1\n"))
      << chosen.out;
}

TEST(EvaluateOptionsTest, TiesAndRepeatedDocnosFollowTheScoreOrder) {
  const std::vector<std::string> measures = {"-m", "recip_rank", "-m", "P.1",
                                             "-m", "success.1",  "-m", "judged.1"};
  // Equal scores rank by docno in decreasing byte order: b before a.
  Files tie("q1 Q0 a 1 0.5 r\nq1 Q0 b 2 0.5 r\n", "q1 0 a 1\n");
  std::vector<std::string> arguments = measures;
  arguments.insert(arguments.end(), {tie.run, tie.qrels});
  EXPECT_EQ(tie.evaluate(arguments).out,
            "recip_rank\tall\t0.5000\nP_1\tall\t0.0000\nsuccess_1\tall\t0.0000\n"
            "judged_1\tall\t0.0000\nnum_q\tall\t1\n");
  // A docno listed again counts at its first place in score order: the
  // later line with the higher score puts a first.
  Files repeated("q1 Q0 a 1 0.5 r\nq1 Q0 b 2 0.5 r\nq1 Q0 a 3 0.9 r\n", "q1 0 a 1\n");
  arguments = measures;
  arguments.insert(arguments.end(), {repeated.run, repeated.qrels});
  RunResult result = repeated.evaluate(arguments);
  EXPECT_EQ(result.out,
            "recip_rank\tall\t1.0000\nP_1\tall\t1.0000\nsuccess_1\tall\t1.0000\n"
            "judged_1\tall\t1.0000\nnum_q\tall\t1\n");
  EXPECT_EQ(result.err, "evaluate: warning: " + repeated.run +
                            ":3: document 'a' is listed again for query 'q1'; only its first place "
                            "in score order counts\n");
}

TEST(EvaluateOptionsTest, JudgedQueriesWithoutRunLinesCountAsTrecEvalMinusC) {
  // Query 2 is judged, has no relevant document and no run line: it counts
  // 0 (num_q 2, map 0.5) unless only the run's queries are asked for.
  Files files("1 Q0 a 1 1 r\n", "1 0 a 1\n2 0 b 0\n");
  const std::string counted =
      "map\tall\t0.5000\nP_10\tall\t0.0500\nRprec\tall\t0.5000\nndcg_cut_10\tall\t0.5000\n"
      "num_q\tall\t2\n";
  EXPECT_EQ(files.evaluate({files.run, files.qrels}).out, counted);
  EXPECT_EQ(files.evaluate({"-c", files.run, files.qrels}).out, counted);
  EXPECT_EQ(files.evaluate({"--only-run-queries", files.run, files.qrels}).out,
            "map\tall\t1.0000\nP_10\tall\t0.1000\nRprec\tall\t1.0000\nndcg_cut_10\tall\t1.0000\n"
            "num_q\tall\t1\n");
}

TEST(EvaluateOptionsTest, ReadsEitherFileFromStandardInput) {
  Files files(kRun, kQrels);
  const std::string expected = files.evaluate({files.run, files.qrels}).out;
  const std::string program = programPath("evaluate");
  EXPECT_EQ(runInWithInput(files.dir.path(), program, {"-", files.qrels}, kRun).out, expected);
  EXPECT_EQ(runInWithInput(files.dir.path(), program, {files.run, "-"}, kQrels).out, expected);
  // Empty standard input is an empty run.
  RunResult empty = runInWithInput(files.dir.path(), program, {"-", files.qrels}, "\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "evaluate: '-' holds no run lines\n");
}

TEST(EvaluateOptionsTest, EmptyFilesAreRefusedAndRepeatedJudgementsWarned) {
  {
    Files files("\n\n", kQrels);
    RunResult result = files.evaluate({files.run, files.qrels});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "evaluate: '" + files.run + "' holds no run lines\n");
  }
  {
    Files files(kRun, "");
    RunResult result = files.evaluate({files.run, files.qrels});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "evaluate: '" + files.qrels + "' holds no qrels lines\n");
  }
  {
    // The first judgement counts: c stays relevant.
    Files files(kRun, std::string(kQrels) + "\nq1 0 c 0\n");
    RunResult result = files.evaluate({files.run, files.qrels});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Files(kRun, kQrels).evaluate({files.run, files.qrels}).out);
    EXPECT_EQ(result.err, "evaluate: warning: " + files.qrels +
                              ":5: document 'c' is judged again for query 'q1'; only its first "
                              "judgement counts\n");
  }
}

// Two runs on two queries. q1 (relevant a, b): A ranks a, x, b (AP 0.8333),
// B x, a, b (AP 0.5833). q2 (relevant c): A ranks c (AP 1), B y, c (AP 0.5).
// The AP differences are -0.25 and -0.5: t = -0.375 / 0.125 = -3 with one
// degree of freedom, p = 1 - 2 atan(3) / pi = 0.2048327646991334.
const char kQrelsAB[] = "q1 0 a 1\nq1 0 b 1\nq1 0 x 0\nq2 0 c 1\n";
const char kRunA[] = "q1 Q0 a 1 3 A\nq1 Q0 x 2 2 A\nq1 Q0 b 3 1 A\nq2 Q0 c 1 1 A\n";
const char kRunB[] = "q1 Q0 x 1 3 B\nq1 Q0 a 2 2 B\nq1 Q0 b 3 1 B\nq2 Q0 y 1 2 B\nq2 Q0 c 2 1 B\n";

struct TwoRuns {
  ScratchDir dir;
  TwoRuns() {
    writeFile(dir.file("qrels"), kQrelsAB);
    writeFile(dir.file("a.run"), kRunA);
    writeFile(dir.file("b.run"), kRunB);
  }
  RunResult evaluate(const std::vector<std::string>& arguments) const {
    return runIn(dir.path(), programPath("evaluate"), arguments);
  }
};

TEST(EvaluateOptionsTest, JsonAndCsvHoldTheFiguresAndComparisons) {
  TwoRuns runs;
  RunResult json =
      runs.evaluate({"-m", "map", "--json", "--test", "t", "a.run", "qrels", "b.run", "-q"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out,
            "{\"runs\": [\n"
            "  {\"name\": \"a.run\", \"tag\": \"A\", \"num_q\": 2,\n"
            "   \"means\": {\"map\": 0.9166666666666666},\n"
            "   \"queries\": {\n"
            "    \"q1\": {\"map\": 0.8333333333333333},\n"
            "    \"q2\": {\"map\": 1}}},\n"
            "  {\"name\": \"b.run\", \"tag\": \"B\", \"num_q\": 2,\n"
            "   \"means\": {\"map\": 0.5416666666666666},\n"
            "   \"queries\": {\n"
            "    \"q1\": {\"map\": 0.5833333333333333},\n"
            "    \"q2\": {\"map\": 0.5}}}],\n"
            " \"test\": {\"name\": \"t\", \"correction\": \"none\", \"alpha\": 0.05},\n"
            " \"comparisons\": [\n"
            "  {\"run\": \"b.run\", \"baseline\": \"a.run\", \"measure\": \"map\", \"difference\": "
            "-0.375, \"p\": 0.20483276469913336, \"significant\": false}]}\n");

  RunResult csv = runs.evaluate({"-m", "map", "--csv", "--test", "t", "a.run", "qrels", "b.run"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "run,baseline,measure,qid,value,p\n"
            "a.run,,map,all,0.9166666666666666,\n"
            "a.run,,num_q,all,2,\n"
            "b.run,,map,all,0.5416666666666666,\n"
            "b.run,,num_q,all,2,\n"
            "b.run,a.run,map,all,-0.375,0.20483276469913336\n");

  // One run: its figures, no comparison.
  RunResult single = runs.evaluate({"-m", "recip_rank", "--json", "a.run", "qrels"});
  EXPECT_EQ(single.out,
            "{\"runs\": [\n"
            "  {\"name\": \"a.run\", \"tag\": \"A\", \"num_q\": 2,\n"
            "   \"means\": {\"recip_rank\": 1}}]}\n");
}

TEST(EvaluateOptionsTest, CountsAreWholeAndSummed) {
  // A retrieves 3 + 1, B 3 + 2; each finds all 2 + 1 relevant.
  TwoRuns runs;
  const std::vector<std::string> counts = {"-m", "num_ret", "-m", "num_rel", "-m", "num_rel_ret"};
  std::vector<std::string> arguments = counts;
  arguments.insert(arguments.end(), {"a.run", "qrels", "-q"});
  EXPECT_EQ(runs.evaluate(arguments).out,
            "num_ret\tq1\t3\nnum_rel\tq1\t2\nnum_rel_ret\tq1\t2\n"
            "num_ret\tq2\t1\nnum_rel\tq2\t1\nnum_rel_ret\tq2\t1\n"
            "num_ret\tall\t4\nnum_rel\tall\t3\nnum_rel_ret\tall\t3\nnum_q\tall\t2\n");
  arguments = counts;
  arguments.insert(arguments.end(), {"a.run", "qrels", "b.run"});
  const std::string table = runs.evaluate(arguments).out;
  EXPECT_NE(table.find("\nnum_ret\tall\t4\t5\t+1\t"), std::string::npos) << table;
  EXPECT_NE(table.find("\nnum_rel_ret\tall\t3\t3\t0\t1.00000\n"), std::string::npos) << table;
}

TEST(EvaluateOptionsTest, TestAndCorrectionAreNamedInTheTable) {
  TwoRuns runs;
  // The third run equals the first: its p is 1. Holm's method doubles the
  // smaller p (0.20483) and keeps the larger at 1.
  RunResult result = runs.evaluate(
      {"-m", "map", "--test", "t", "--correction", "holm", "a.run", "qrels", "b.run", "a.run"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "run\t1\ta.run\n"
            "run\t2\tb.run\n"
            "run\t3\ta.run\n"
            "test\tpaired t-test, two-sided; p adjusted by Holm's method over the 2 comparisons "
            "of each measure; * marks p < 0.05\n"
            "measure\tqid\t1\t2\t3\t2-1\tp_holm(2-1)\t3-1\tp_holm(3-1)\n"
            "map\tall\t0.9167\t0.5417\t0.9167\t-0.3750\t0.40967\t0.0000\t1.00000\n"
            "num_q\tall\t2\t2\t2\n");
  // Without the options the randomization test stays the default.
  RunResult plain = runs.evaluate({"-m", "map", "a.run", "qrels", "b.run"});
  EXPECT_NE(plain.out.find("\ntest\tpaired randomization test, two-sided, 100000 permutations, "
                           "seed 14014; * marks p < 0.05\nmeasure\tqid\t1\t2\t2-1\tp(2-1)\n"),
            std::string::npos)
      << plain.out;
}

// Two queries whose curves were worked out by hand (judged_ranking_test.cc
// has them level by level): "t" ranks x a b y z c with R = 3, "f" finds its
// 5 relevant at ranks 1, 2, 5, 7 and 10. Their means:
//   levels 0 to 0.4  (2/3 + 1) / 2    = 0.8333 under both rules
//   levels 0.5, 0.6  (2/3 + 0.6) / 2  = 0.6333 under both rules
//   levels 0.7, 0.8  ceil: t needs 3 found (1/2), f 4 (4/7): 0.5357;
//                    rounded (2.1, 2.4 -> 2; 3.5, 4 -> 4): t 2/3: 0.6190
//   levels 0.9, 1.0  1/2 under both rules
const char kCurveRun[] =
    "t Q0 x 1 10 r\nt Q0 a 2 9 r\nt Q0 b 3 8 r\nt Q0 y 4 7 r\nt Q0 z 5 6 r\nt Q0 c 6 5 r\n"
    "f Q0 r1 1 10 r\nf Q0 r2 2 9 r\nf Q0 n1 3 8 r\nf Q0 n2 4 7 r\nf Q0 r3 5 6 r\n"
    "f Q0 n3 6 5 r\nf Q0 r4 7 4 r\nf Q0 n4 8 3 r\nf Q0 n5 9 2 r\nf Q0 r5 10 1 r\n";
const char kCurveQrels[] =
    "t 0 a 1\nt 0 b 1\nt 0 c 1\nt 0 x 0\nt 0 y 0\n"
    "f 0 r1 1\nf 0 r2 1\nf 0 r3 1\nf 0 r4 1\nf 0 r5 1\n";

std::string curveLines(bool trecLayout, const char* seventyAndEighty) {
  std::string lines;
  const char* levels[] = {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50",
                          "0.60", "0.70", "0.80", "0.90", "1.00"};
  for (int i = 0; i < 11; ++i) {
    const char* value = i <= 4   ? "0.8333"
                        : i <= 6 ? "0.6333"
                        : i <= 8 ? seventyAndEighty
                                 : "0.5000";
    lines += std::string("iprec_at_recall_") + levels[i] + (trecLayout ? "  " : "") + "\tall\t" +
             value + "\n";
  }
  return lines;
}

TEST(EvaluateOptionsTest, IprecTrecEvalRoundsTheRelevantCountOfEachLevel) {
  Files files(kCurveRun, kCurveQrels);
  const std::string head = "runid                 \tall\tr\nnum_q                 \tall\t2\n";
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"--trec", "-m", "iprec_at_recall"}, head + curveLines(true, "0.5357")},
      {{"--trec", "-m", "iprec_at_recall", "--iprec", "ceil"}, head + curveLines(true, "0.5357")},
      {{"--trec", "-m", "iprec_at_recall", "--iprec", "trec_eval"},
       head + curveLines(true, "0.6190")},
      {{"-m", "iprec_at_recall", "--iprec", "trec_eval"},
       curveLines(false, "0.6190") + "num_q\tall\t2\n"},
      // --pr beside other measures: the curve of the comparison's figures.
      // map: t (1/2 + 2/3 + 3/6) / 3, f (1 + 1 + 3/5 + 4/7 + 5/10) / 5.
      {{"-m", "map", "--pr", "--iprec", "trec_eval"},
       "map\tall\t0.6449\nnum_q\tall\t2\n" + curveLines(false, "0.6190")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {files.run, files.qrels});
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    SCOPED_TRACE(line);
    RunResult result = files.evaluate(arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (!c.expected.empty()) {
      EXPECT_EQ(result.out, c.expected);
    }
  }
  // The plots and the machine-readable layouts take the same curve.
  RunResult json = files.evaluate(
      {"--json", "--pr", "-m", "map", "--iprec", "trec_eval", files.run, files.qrels});
  EXPECT_NE(json.out.find("\"iprec_at_recall_0.70\": 0.6190476190476191"), std::string::npos)
      << json.out;
}

TEST(EvaluateOptionsTest, NumRelCountsTheGradesFromTheLevelOn) {
  // Grades 1 to 4 in q1, 1 and 3 in q2: at -l 3 R is 2 and 1 (trec_eval's
  // num_rel, judged documents of grade 3 and above), not the 6 judged.
  Files files("q1 Q0 a 1 4 r\nq1 Q0 b 2 3 r\nq2 Q0 e 1 1 r\n",
              "q1 0 a 4\nq1 0 b 3\nq1 0 c 2\nq1 0 d 1\nq2 0 e 1\nq2 0 f 3\n");
  RunResult result = files.evaluate(
      {"-l", "3", "-q", "-m", "num_rel", "-m", "num_rel_ret", files.run, files.qrels});
  EXPECT_EQ(result.out,
            "num_rel\tq1\t2\nnum_rel_ret\tq1\t2\nnum_rel\tq2\t1\nnum_rel_ret\tq2\t0\n"
            "num_rel\tall\t3\nnum_rel_ret\tall\t2\nnum_q\tall\t2\n");
  EXPECT_EQ(files.evaluate({"-m", "num_rel", files.run, files.qrels}).out,
            "num_rel\tall\t6\nnum_q\tall\t2\n");
}

// The measure names of the detail line of an unknown measure.
const std::string kMeasureList =
    "the measures are num_ret, num_rel, num_rel_ret, map, Rprec, bpref, recip_rank[.k], "
    "iprec_at_recall, P.k, recall.k, ndcg, ndcg_cut.k, map_cut.k, success.k, judged.k, all_trec "
    "(k a cutoff or a list: P.5,10)\n";

TEST(EvaluateHintsTest, MistakesKeepTheirMessageAndGetAHint) {
  Files files(kRun, kQrels);
  const std::string other = files.dir.file("other.run");
  writeFile(other, kRun);
  // Qrels after a blank line, and a run that breaks only on its third line.
  const std::string blankFirst = files.dir.file("blank-first.qrels");
  writeFile(blankFirst, "\n" + std::string(kQrels));
  const std::string lateBreak = files.dir.file("late.run");
  writeFile(lateBreak, "q1 Q0 a 1 0.9 r\nq1 Q0 b 2 0.8 r\nq1 0 c 1\n");
  const std::string& run = files.run;
  const std::string& qrels = files.qrels;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{qrels, run},
       "Error: " + qrels +
           ":1: malformed run line\nevaluate: the first file looks like qrels: evaluate takes "
           "RUN then QRELS\n"},
      {{blankFirst, run},
       "Error: " + blankFirst +
           ":2: malformed run line\nevaluate: the first file looks like qrels: evaluate takes "
           "RUN then QRELS\n"},
      {{run, other},
       "Error: " + other +
           ":1: malformed qrels line\nevaluate: the second file looks like a run, not qrels: "
           "evaluate takes RUN then QRELS\n"},
      {{run, qrels, other, qrels},
       "Error: " + qrels + ":1: malformed run line\nevaluate: '" + qrels +
           "' looks like qrels: evaluate takes RUN then QRELS, then more runs\n"},
      // Not a swap: the message alone.
      {{lateBreak, qrels}, "Error: " + lateBreak + ":3: malformed run line\n"},
      {{run, qrels, "-m", "P@10"},
       "Error: unknown measure 'P@10'\nevaluate: did you mean 'P.10'? " + kMeasureList},
      {{run, qrels, "-m", "mrr"},
       "Error: unknown measure 'mrr'\nevaluate: did you mean 'recip_rank'? " + kMeasureList},
      {{run, qrels, "-m", "MRR@10"},
       "Error: unknown measure 'MRR@10'\nevaluate: did you mean 'recip_rank.10'? " + kMeasureList},
      {{run, qrels, "-m", "ndcg@10"},
       "Error: unknown measure 'ndcg@10'\nevaluate: did you mean 'ndcg_cut.10'? " + kMeasureList},
      {{run, qrels, "-m", "ndcg_10"},
       "Error: unknown measure 'ndcg_10'\nevaluate: did you mean 'ndcg_cut.10'? " + kMeasureList},
      {{run, qrels, "-m", "map@100"},
       "Error: unknown measure 'map@100'\nevaluate: did you mean 'map_cut.100'? " + kMeasureList},
      {{run, qrels, "-m", "P10"},
       "Error: unknown measure 'P10'\nevaluate: did you mean 'P.10'? " + kMeasureList},
      {{run, qrels, "-m", "Rprec.5"},
       "Error: unknown measure 'Rprec.5'\nevaluate: did you mean 'Rprec'? " + kMeasureList},
      {{run, qrels, "-m", "NDCG"},
       "Error: unknown measure 'NDCG'\nevaluate: did you mean 'ndcg'? " + kMeasureList},
      {{run, qrels, "-m", "bperf"},
       "Error: unknown measure 'bperf'\nevaluate: did you mean 'bpref'? " + kMeasureList},
      {{run, qrels, "-m", "xyz"}, "Error: unknown measure 'xyz'\nevaluate: " + kMeasureList},
      {{run, qrels, "--iprec", "round"}, "Error: --iprec takes ceil or trec_eval, not 'round'\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    RunResult result = files.evaluate(c.arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  // Standard input cannot be read a second time: the message alone.
  RunResult piped = runInWithInput(files.dir.path(), programPath("evaluate"), {"-", run}, kQrels);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "Error: -:1: malformed run line\n");
}

TEST(EvaluateHintsTest, WarnsWhenARunSharesNoQueryIdWithTheQrels) {
  // "001" against "1": every figure 0, as before, and a warning naming the
  // first id of each file.
  Files files("001 Q0 a 1 0.9 r\n002 Q0 b 1 0.9 r\n", "1 0 a 1\n2 0 b 1\n");
  RunResult zeros = files.evaluate({"-m", "map", files.run, files.qrels});
  EXPECT_EQ(zeros.status, 0);
  EXPECT_EQ(zeros.out, "map\tall\t0.0000\nnum_q\tall\t2\n");
  EXPECT_EQ(zeros.err, "evaluate: warning: no query id of '" + files.run + "' is in '" +
                           files.qrels +
                           "' (the run has '001', the qrels have '1': the ids differ in leading "
                           "zeros); every judged query scores 0\n");
  RunResult only = files.evaluate({"--only-run-queries", "-m", "map", files.run, files.qrels});
  EXPECT_EQ(only.out, "map\tall\t0.0000\nnum_q\tall\t0\n");
  EXPECT_TRUE(only.err.ends_with("zeros); no query is evaluated\n")) << only.err;

  // Among several runs only the one without a common id is named; ids that
  // differ otherwise get no remark on zeros.
  const std::string good = files.dir.file("good.run");
  writeFile(good, "2 Q0 b 1 0.9 r\n9 Q0 z 1 0.9 r\n");
  const std::string named = files.dir.file("named.run");
  writeFile(named, "q1 Q0 a 1 0.9 r\n");
  RunResult compared = files.evaluate({"-m", "map", good, files.qrels, named});
  EXPECT_EQ(compared.status, 0);
  EXPECT_EQ(compared.err, "evaluate: warning: no query id of '" + named + "' is in '" +
                              files.qrels +
                              "' (the run has 'q1', the qrels have '1'); every judged query "
                              "scores 0\n");
}

}  // namespace

}  // namespace toolchain
