// KeptFile protects a file that a run must overwrite for a while and then
// give back unchanged: tarnix's stopword program writes "hashed.dat" into
// the working directory, where the user may already keep a "hashed.dat" of
// their own (the one marlet reads). The file is set aside under another name
// in the same folder and renamed back over whatever stands at its path when
// the KeptFile goes away, however the run ends (a fatal error unwinds through
// it too). When there was no file to set aside, whatever the run left at the
// path is removed instead.
#ifndef INDEX_BUILDER_KEPT_FILE_H_
#define INDEX_BUILDER_KEPT_FILE_H_

#include <string>

namespace toolchain {

class KeptFile {
 public:
  // Sets `path` aside when it exists; does nothing when it does not.
  explicit KeptFile(std::string path);
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  // Puts the file back, replacing what the run left at its path; removes
  // that when nothing was there before.
  ~KeptFile();

  // True when a file was set aside.
  bool kept() const { return !aside_.empty(); }

 private:
  std::string path_;
  std::string aside_;     // where the file waits; empty when nothing was kept
  bool existed_ = false;  // a file stood at the path when the run began
};

}  // namespace toolchain

#endif  // INDEX_BUILDER_KEPT_FILE_H_
