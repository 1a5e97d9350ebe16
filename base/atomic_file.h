// AtomicFile writes an output file so that nobody ever finds it half
// written. The bytes go to a temporary file in the same folder as the target
// path; commit() flushes them to the disk and renames the temporary over the
// target in one step. Until then the target keeps its old content (or stays
// absent), and a file that is destroyed without commit() removes its
// temporary, so a run that fails part way leaves every output either as it
// was or complete. A run killed outright can leave a temporary behind; its
// name is the target's name followed by ".tmp.<process id>.<n>".
//
// Only regular files are replaced. A target that is a symbolic link is
// followed, so the link stays and its file is replaced. A target that exists
// and is neither a regular file nor a directory (/dev/null, a terminal, a
// FIFO) is written directly, as a plain open would, since renaming over it
// would replace the device itself.
#ifndef BASE_ATOMIC_FILE_H_
#define BASE_ATOMIC_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "base/file.h"

namespace toolchain {

// The exit status of a run that ends because an output failed with the
// errno code `errorCode`: 1 for a full disk (ENOSPC, EDQUOT), a condition
// of the machine that the user mends, like the other input and resource
// failures; -1 (255) for every other failure, as for an output file that
// cannot be opened.
int writeFailureStatus(int errorCode);

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  // Removes the temporary when commit() was not called.
  ~AtomicFile();

  // Opens a new temporary beside `path` for writing in binary mode. The
  // result is closed (isOpen() false, errorCode() set) when `path` names a
  // directory or the temporary cannot be created, which is the case when the
  // folder is missing or not writable. An existing target's permission bits
  // carry over to the new file.
  static AtomicFile create(const std::string& path);

  bool isOpen() const { return file_.isOpen(); }
  // The temporary, for writers that take a File; it must not be closed
  // through this reference.
  File& file() { return file_; }
  std::FILE* get() const { return file_.get(); }
  const std::string& path() const { return path_; }
  // The errno code of the first failure (0 while none happened).
  int errorCode() const { return error_code_; }
  // The exit status of a run that ends on this file's failure
  // (writeFailureStatus of errorCode()).
  int failureStatus() const { return writeFailureStatus(error_code_); }
  // The detail line of the failure: "cannot create '<path>': <reason>" when
  // the file could not be made, else "cannot write '<path>': <reason>" (a
  // write, the flush, the sync or the rename failed).
  std::string errorDetail() const;

  // Writes `bytes`; returns false when the stream reports an error.
  bool write(std::string_view bytes);

  // Flushes, syncs and closes the temporary and renames it to the target.
  // Returns true when the target now holds exactly what was written; on
  // false the temporary is gone and the target is unchanged.
  bool commit();

  // Closes and removes the temporary; the target is unchanged.
  void discard();

 private:
  std::string path_;
  // The file the temporary is renamed to (path_ with links resolved); empty
  // when the target is written directly.
  std::string rename_target_;
  std::string temporary_;
  File file_;
  int error_code_ = 0;
  bool created_ = false;  // the file was opened for writing
};

// Writes `content` to `path` through an AtomicFile; returns false (and
// leaves `path` as it was) when that fails, with the errno code in
// `errorCode` when it is given.
bool writeFileAtomically(const std::string& path, std::string_view content,
                         int* errorCode = nullptr);

// As above; on false `detail` holds the failure's detail line (see
// AtomicFile::errorDetail).
bool writeFileAtomically(const std::string& path, std::string_view content, std::string& detail);

// Writes `content` to `path` through an AtomicFile or ends the run: "Error
// opening file: <path>\n" on standard output, status -1 (1 for a full disk),
// with the detail line of the failure.
void writeFileOrFail(const std::string& path, std::string_view content);

// Ends the run on the failure of `file`, the output `path` that could not be
// opened or written: an output-file status with `file`'s errno code and
// detail line (worded as writeFileOrFail's).
[[noreturn]] void failOutputFile(const std::string& path, const AtomicFile& file);

}  // namespace toolchain

#endif  // BASE_ATOMIC_FILE_H_
