// readTopics reads a set of queries as marlet takes them, for the Python
// package: a folder of query files (each file one query, its id the file's
// name), a TREC topics file or a TSV file of qid<TAB>text lines
// (record-input/query_source.h).
#ifndef PYTHON_TOPIC_READING_H_
#define PYTHON_TOPIC_READING_H_

#include <string>
#include <utility>
#include <vector>

namespace toolchain {

// The queries of `path` (id, text), in marlet's order: the walk's order of
// a folder, the file's order of a topics or TSV file. `format` is "folder",
// "topics", "tsv" or "auto" (a folder; a file whose first bytes after white
// space are "<top"; else TSV); `fields` are the topic sections taken
// (--topic-fields). Fatal conditions (FatalError) are marlet's: a folder
// that cannot be listed ("Invalid File Handle. GetLastError reports
// <code>\n"), and those of query_source.h; "Error: --topic-fields needs
// title, desc or narr (comma-separated)\n" for another section, "Error:
// unknown topics format '<format>'\n" for another format.
std::vector<std::pair<std::string, std::string>> readTopics(const std::string& path,
                                                            const std::string& format,
                                                            const std::vector<std::string>& fields);

}  // namespace toolchain

#endif  // PYTHON_TOPIC_READING_H_
