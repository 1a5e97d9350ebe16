// VectorLineInput is one stream of vector lines read from a file: it owns the
// opened file and the line reader over it. SparseVector::readVectorLine takes
// the next line from it. A caller that reads a file twice at once (the model
// pass of the index builder) keeps two objects, each with its own position.
//
// Not copyable or movable: the line reader points into the object's file.
#ifndef INDEX_TEXT_VECTOR_LINE_INPUT_H_
#define INDEX_TEXT_VECTOR_LINE_INPUT_H_

#include <optional>
#include <string>

#include "base/file.h"
#include "base/line_reader.h"

namespace toolchain {

class VectorLineInput {
 public:
  // A closed stream.
  VectorLineInput() = default;
  VectorLineInput(const VectorLineInput&) = delete;
  VectorLineInput& operator=(const VectorLineInput&) = delete;

  // Opens `path` for reading from its first line, closing whatever the
  // stream held. Returns false when the file cannot be opened (a directory
  // included); the stream is then closed.
  bool open(const std::string& path);

  // Closes the stream; nothing happens when it is not open.
  void close();

  // The line reader of the open stream, or nullptr when it is closed.
  LineReader* reader() { return reader_.has_value() ? &*reader_ : nullptr; }

 private:
  File file_;
  std::optional<LineReader> reader_;
};

}  // namespace toolchain

#endif  // INDEX_TEXT_VECTOR_LINE_INPUT_H_
