// The name a document goes by in a ranking (its docno): the last component
// of its path, with white space replaced so the name is one field of a run
// line. The index store keeps these names in the postings file; the run
// lines print them.
#ifndef INDEX_MODEL_DOCUMENT_NAME_H_
#define INDEX_MODEL_DOCUMENT_NAME_H_

#include <string>
#include <string_view>

namespace toolchain {

// The text of `path` after its last "/", with every blank, tab, newline,
// vertical tab, form feed and carriage return replaced by "_".
std::string documentName(std::string_view path);

}  // namespace toolchain

#endif  // INDEX_MODEL_DOCUMENT_NAME_H_
