// OrderedPipeline runs a stream of items through stages on several threads
// and still gives every effect that depends on order in the order of a
// one-thread run. The caller keeps the items in `window` slots of its own
// (a slot is reused once its item is done) and supplies the stages:
//
//   produce  fills a slot with the next item, or reports the end; runs on
//            the calling thread, one item after the other;
//   work     does the heavy part of one item; runs on any worker thread,
//            many items at once;
//   consume  takes the items in production order on the calling thread,
//            each once its work is done, with what its work threw (if
//            anything): console lines, shared tables and anything else
//            whose order decides bytes belong here.
//
// At most `window` items are in flight at once, so memory is bounded by the
// window, not by the stream. With one job there are no threads: each item
// is produced, worked and consumed in turn on the calling thread, which is
// exactly the one-thread run.
//
// Each worker has a number from 0 to jobs - 1 that work receives, so it can
// keep scratch space of its own. An exception thrown by produce or consume
// stops the pipeline: items in flight are abandoned, the workers are joined,
// and the exception passes to the caller.
#ifndef BASE_ORDERED_PIPELINE_H_
#define BASE_ORDERED_PIPELINE_H_

#include <cstddef>
#include <exception>
#include <functional>

namespace toolchain {

struct OrderedPipeline {
  // Fills `slot` with the next item and returns true, or returns false at
  // the end of the stream.
  std::function<bool(size_t slot)> produce;
  // Works on the item in `slot` on worker `worker`.
  std::function<void(size_t slot, int worker)> work;
  // Takes the item in `slot`; `failure` is what its work threw, or null.
  std::function<void(size_t slot, const std::exception_ptr& failure)> consume;

  // Runs the stream through the stages with `jobs` workers (at least 1) and
  // `window` slots (at least 1), and returns when every item is consumed.
  void run(int jobs, size_t window) const;
};

}  // namespace toolchain

#endif  // BASE_ORDERED_PIPELINE_H_
