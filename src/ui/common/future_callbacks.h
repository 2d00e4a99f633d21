#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <exception>
#include <utility>

// Continuing a store operation on the thread of a context object (the main thread for every
// model), with the failure as its readable description. Nothing runs once the context is gone.
namespace varnet::futureCallbacks {

template <typename T, typename Success, typename Failure>
void onMain(QFuture<T> future, QObject* context, Success success, Failure failure) {
    future.then(context, std::move(success))
        .onFailed(context, [failure = std::move(failure)](const std::exception& error) mutable {
            failure(QString::fromUtf8(error.what()));
        });
}

} // namespace varnet::futureCallbacks
