#pragma once

#include <QString>
#include <QStringList>

// The MIME types an offer announces one by one, as far as they are worth keeping.
namespace varnet::offerTypes {

// An offer naming more types than this is cut short; no real application comes close.
constexpr int kMaxTypes = 1000;

// Takes one announced type into the offer's list: repeats are dropped, and past kMaxTypes
// only markers (and alsoKept, our own source's marker) are still taken, so that a marker is
// seen wherever the owner announces it.
void add(QStringList& types, const QString& type, const QString& alsoKept = {});

} // namespace varnet::offerTypes
