/*
 * Exercises MeasureSelection::add, from the argument strings to either the resulting list of
 * measures or the fatal error. Accepted arguments go through namesOf, which feeds them to one
 * selection and joins the measure names, so a single string checks expansion, order and duplicates
 * together. Refused arguments each go to a new selection under expectFatal, with the expected
 * stream, message and status.
 */
#include "evaluation-measures/measure_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/fatal_capture.h"

namespace toolchain {

namespace {

std::string namesOf(const std::vector<std::string>& arguments) {
  MeasureSelection selection;
  for (const std::string& argument : arguments) selection.add(argument);
  std::string names;
  for (const Measure& measure : selection.measures()) {
    if (!names.empty()) names += ' ';
    names += measureName(measure);
  }
  return names;
}

TEST(MeasureSelectionTest, ReadsTrecEvalSyntax) {
  struct Case {
    std::vector<std::string> arguments;
    std::string names;
  };
  const Case cases[] = {
      {{"map"}, "map"},
      {{"map", "P.5,10", "ndcg_cut.10"}, "map P_5 P_10 ndcg_cut_10"},
      // In the order given, each once.
      {{"P.10", "map", "P.5,10", "map"}, "P_10 map P_5"},
      {{"P"}, "P_5 P_10 P_15 P_20 P_30 P_100 P_200 P_500 P_1000"},
      {{"success"}, "success_1 success_5 success_10"},
      {{"recip_rank", "recip_rank.10"}, "recip_rank recip_rank_10"},
      {{"P_10", "ndcg_cut_20", "map_cut_5", "judged.10"}, "P_10 ndcg_cut_20 map_cut_5 judged_10"},
      {{"bpref", "Rprec", "ndcg", "num_q", "runid"}, "bpref Rprec ndcg"},
      {{"iprec_at_recall"},
       "iprec_at_recall_0.00 iprec_at_recall_0.10 iprec_at_recall_0.20 iprec_at_recall_0.30 "
       "iprec_at_recall_0.40 iprec_at_recall_0.50 iprec_at_recall_0.60 iprec_at_recall_0.70 "
       "iprec_at_recall_0.80 iprec_at_recall_0.90 iprec_at_recall_1.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(namesOf(c.arguments), c.names) << c.arguments[0];

  const std::string all = namesOf({"all_trec"});
  // The first 60 characters end inside the first recall level's name, so this pins the order of
  // the families up to there.
  EXPECT_EQ(all.substr(0, 60), "num_ret num_rel num_rel_ret map Rprec bpref recip_rank iprec");
  // The spaces make each match a whole name: " ndcg " is not met by ndcg_cut_5, nor " judged_10 "
  // by judged_100. A name at either end of the list would not be found this way.
  for (const char* name : {" P_1000 ", " recall_5 ", " ndcg ", " ndcg_cut_30 ", " map_cut_1000 ",
                           " success_10 ", " judged_10 "}) {
    EXPECT_NE(all.find(name), std::string::npos) << name;
  }
}

TEST(MeasureSelectionTest, RefusesUnknownNamesAndBadCutoffs) {
  struct Case {
    const char* argument;
    const char* err;
  };
  // "P.5," fails on the empty item after the comma, although the 5 was read. "map.10" and
  // "bpref_5" name known families that take no cutoff, so they are unknown measures rather than
  // bad cutoffs.
  const Case cases[] = {
      {"mpa", "Error: unknown measure 'mpa'\n"},
      {"P.", "Error: measure 'P.' needs whole cutoffs from 1\n"},
      {"P.0", "Error: measure 'P.0' needs whole cutoffs from 1\n"},
      {"P.5,", "Error: measure 'P.5,' needs whole cutoffs from 1\n"},
      {"P.-5", "Error: measure 'P.-5' needs whole cutoffs from 1\n"},
      {"P.5x", "Error: measure 'P.5x' needs whole cutoffs from 1\n"},
      {"P.99999999999", "Error: measure 'P.99999999999' needs whole cutoffs from 1\n"},
      {"map.10", "Error: unknown measure 'map.10'\n"},
      {"bpref_5", "Error: unknown measure 'bpref_5'\n"},
      {"gm_map", "Error: unknown measure 'gm_map'\n"},
      {"iprec_at_recall.5", "Error: unknown measure 'iprec_at_recall.5'\n"},
      {"", "Error: unknown measure ''\n"},
  };
  for (const Case& c : cases) {
    MeasureSelection selection;
    expectFatal([&] { selection.add(c.argument); }, ConsoleStream::kStderr, c.err, 1);
  }
}

}  // namespace

}  // namespace toolchain
