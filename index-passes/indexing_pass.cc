#include "index-passes/indexing_pass.h"

#include <algorithm>
#include <memory>

#include "base/fatal_error.h"
#include "concurrency/ordered_pipeline.h"
#include "concurrency/parallel_for.h"
#include "index-passes/document_record.h"
#include "index-passes/stem_counter.h"
#include "index-passes/token_store.h"
#include "platform/file_system.h"
#include "record-input/compressed_input.h"
#include "record-input/record_source.h"
#include "text-analysis/document_feed.h"
#include "text-analysis/token_scanner.h"

namespace toolchain {

namespace {

struct IndexingItem {
  DocumentFeed::Document document;
  uint64_t sequence = 0;  // position in the walk, tells documents apart
  std::string record;     // its tokens for pass 2 (with a token store)
  uint64_t bytes = 0;     // bytes its scan read
};

}  // namespace

void runIndexingPass(BuilderState& state, const std::vector<std::string>& directories,
                     const std::function<void(const std::string& path)>& afterDocument) {
  DocumentFeed feed(
      std::make_unique<RecordSource>(directories, state.records, &state.skippedDuplicates),
      !state.skipStopwords);
  runIndexingPass(state, feed, afterDocument);
}

void runIndexingPass(BuilderState& state, DocumentFeed& feed,
                     const std::function<void(const std::string& path)>& afterDocument) {
  const int jobs = state.jobs;
  const size_t window = documentWindow(jobs);
  std::vector<StemCounter> counters(static_cast<size_t>(jobs));
  TokenStore* store = state.tokenStore;
  std::vector<DocumentRecord> records(store != nullptr ? static_cast<size_t>(jobs) : 0);
  std::vector<IndexingItem> items(window);
  uint64_t sequence = 0;
  int64_t lastRecordFile = -1;  // the file of the last record counted

  OrderedPipeline pipeline;
  pipeline.produce = [&](size_t slot) {
    IndexingItem& item = items[slot];
    item.sequence = sequence++;
    return feed.next(item.document);
  };
  pipeline.work = [&](size_t slot, int worker) {
    IndexingItem& item = items[slot];
    // A file whose stopword check failed is still scanned: a scan failure
    // comes first in the one-thread order.
    if (!item.document.step.isFile) return;
    StemCounter& counter = counters[static_cast<size_t>(worker)];
    const StopwordTable* stopwords = item.document.stopwords.get();
    const uint32_t version = item.document.stopwordVersion;
    DocumentRecord* record = store != nullptr ? &records[static_cast<size_t>(worker)] : nullptr;
    // A compressed file gets no record: pass 2 scans it again, which gives
    // the length of its inflated bytes and keeps a large file's tokens out
    // of the store.
    if (item.document.origin.lengthFromScan) record = nullptr;
    if (record != nullptr) record->clear();
    item.document.scan(state.analysis, [&](int32_t type, std::string_view text) {
      counter.countToken(text, isRemovableTokenType(type), stopwords, version, item.sequence,
                         record);
    });
    item.bytes = lastScanBytes();
    if (record != nullptr) record->finish(item.record);
  };
  pipeline.consume = [&](size_t slot, const std::exception_ptr& failure) {
    const DocumentFeed::Document& document = items[slot].document;
    document.throwSourceFailure();
    if (!document.step.isFile) {
      if (state.beforeSkippedEntry) state.beforeSkippedEntry();
      reportSkipped(document.step.path, document.step.invalidHandleCode, state.liveLine);
      return;
    }
    const std::string& path = document.step.path;
    if (state.limitPathLength && path.size() > kMaxTracedPathBytes) {
      failWith({.kind = ErrorKind::kDocumentPathTooLong, .path = path});
    }
    state.documentCount += 1;
    state.documents.insertDocument(path);
    if (failure) std::rethrow_exception(failure);
    document.throwStopwordFailure();
    // The bytes read: a record's own in its (decompressed) file, the
    // compressed size of each compressed file once.
    if (document.origin.lengthFromScan) {
      state.bytesRead += static_cast<int64_t>(items[slot].bytes);
      state.compressedBytesRead += std::max<int64_t>(fileSize(path), 0);
    } else if (document.hasOrigin()) {
      state.bytesRead += static_cast<int64_t>(document.origin.length);
      if (document.origin.fileOrdinal != lastRecordFile) {
        lastRecordFile = document.origin.fileOrdinal;
        if (CompressedInput::kindOf(document.origin.file) != CompressedInput::Kind::kPlain) {
          state.compressedBytesRead += std::max<int64_t>(fileSize(document.origin.file), 0);
        }
      }
    } else {
      state.bytesRead += static_cast<int64_t>(items[slot].bytes);
    }
    if (store != nullptr && !document.origin.lengthFromScan) {
      store->append(path, items[slot].record);
    }
    if (afterDocument) afterDocument(path);
  };
  pipeline.run(jobs, window);

  parallelFor(jobs, counters.size(), [&](size_t c) { counters[c].sortStems(); });
  StemCounter::addAllTo(counters, state.vocabulary);
}

}  // namespace toolchain
