// The program-wide streams that vector lines are read from and written to.
//
// Model input: the model pass of the index builder reads the model file
// twice, through two separate streams chosen by a selector (1 and 2). It opens
// a stream here with openModelInput before its first SparseVector::
// readVectorLine and closes it with closeModelInput after the last; the
// registry owns the open file.
//
// Query vectors: the query builder opens the query vector file itself and
// registers it here with setQueryVectorFile; SparseVector::writeVectorLine
// appends to it. The registry does not own that file.
//
// Single-threaded, like the programs that use it.
#ifndef INDEX_STORE_VECTOR_LINE_STREAMS_H_
#define INDEX_STORE_VECTOR_LINE_STREAMS_H_

#include <string>

#include "base/file.h"
#include "base/line_reader.h"

// Opens `path` for reading as model input stream `selector` (1 or 2),
// closing whatever that stream held. Returns false when the file cannot be
// opened (or the selector is neither 1 nor 2); the stream is then closed.
bool openModelInput(int selector, const std::string& path);

// Closes model input stream `selector`; nothing happens when it is not open.
void closeModelInput(int selector);

// The line reader of model input stream `selector`, or nullptr when that
// stream is not open.
LineReader* modelInput(int selector);

// Registers the query vector file. `file` may be nullptr or a File that
// failed to open; writing a vector line then fails. The caller keeps
// ownership and must register nullptr (or another file) before `file` goes
// away.
void setQueryVectorFile(File* file);

// The registered query vector file, or nullptr when none is registered or it
// is not open.
File* queryVectorFile();

#endif  // INDEX_STORE_VECTOR_LINE_STREAMS_H_
