// Fuzzes fuse's run reader and the fusion with texts of any bytes. A text
// that reads as a run is fused with itself by every method at a few depths;
// the fused run is printed, read back, and must rank as it was made (the
// printed scores keep the order) with at most `depth` lines a query. The
// only failures allowed are the reader's: a malformed line (numbered within
// the text, with its reason) or no run lines at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fusion/fusion_error.h"
#include "fusion/fusion_run.h"
#include "fusion/run_fusion.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace toolchain;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FusionRun run;
  try {
    run = FusionRun::parse(text, "run");
  } catch (const FusionError& error) {
    fuzzCheck(error.kind() != FusionError::Kind::kCannotOpen, "a text is no file to open");
    if (error.kind() == FusionError::Kind::kMalformedLine) {
      fuzzCheck(error.lineNumber() >= 1 && static_cast<size_t>(error.lineNumber()) <= size,
                "a malformed line is a line of the text");
      fuzzCheck(!error.reason().empty(), "a malformed line says what is wrong");
    }
    return 0;
  }
  const std::vector<FusionRun> runs = {run, run};
  for (FusionMethod method : {FusionMethod::kRrf, FusionMethod::kCombSum, FusionMethod::kCombMnz}) {
    for (size_t depth : {size_t{1}, size_t{3}, size_t{1000}}) {
      FusionSettings settings;
      settings.method = method;
      settings.depth = depth;
      const FusionRun fused = fuseRuns(runs, settings);
      fuzzCheck(fused.queries().size() == run.queries().size(), "every query is fused");
      const FusionRun back = FusionRun::parse(formatTrecRun(fused, "fuzz"), "fused");
      fuzzCheck(back.queries().size() == fused.queries().size(), "every query is printed");
      fuzzCheck(back.repeats().empty(), "a fused query lists each document once");
      for (size_t q = 0; q < fused.queries().size(); ++q) {
        const FusionRun::Query& made = fused.queries()[q];
        fuzzCheck(made.lines.size() <= depth, "a query keeps at most depth documents");
        const std::vector<const FusionRun::Line*> ranked = FusionRun::ranking(back.queries()[q]);
        fuzzCheck(ranked.size() == made.lines.size(), "every fused line is printed");
        for (size_t i = 0; i < ranked.size(); ++i) {
          fuzzCheck(ranked[i]->docno == made.lines[i].docno, "the printed run ranks as fused");
        }
      }
    }
  }
  return 0;
}
