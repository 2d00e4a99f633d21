#pragma once

// How the store's asynchronous calls run their work on its thread pools; for its own sources.
#include "storage/history_store.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

namespace varnet {

// The failure travels as it was thrown (not wrapped as QtConcurrent would), so callers can
// catch varnet::Error in onFailed.
template <typename Function> auto HistoryStore::runAsync(QThreadPool& pool, Function&& function) {
    using Result = std::invoke_result_t<Function&>;
    return QtConcurrent::run(
        &pool, [work = std::forward<Function>(function)](QPromise<Result>& promise) mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    promise.addResult(work());
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

} // namespace varnet
