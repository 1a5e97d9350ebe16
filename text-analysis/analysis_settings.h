// AnalysisSettings says how texts are cut into tokens where the tool chain
// offers a choice. A program reads it once (tarnix from its command line,
// marlet and search from the index directory's analysis file) and passes it
// to every scan, so that documents and queries of one index are analysed
// alike and nothing is kept process-wide.
#ifndef TEXT_ANALYSIS_ANALYSIS_SETTINGS_H_
#define TEXT_ANALYSIS_ANALYSIS_SETTINGS_H_
namespace toolchain {

struct AnalysisSettings {
  // A hyphen inside a word separates two words (off: words joined by
  // hyphens are one compound token).
  bool splitHyphens = false;
};

}  // namespace toolchain

#endif  // TEXT_ANALYSIS_ANALYSIS_SETTINGS_H_
