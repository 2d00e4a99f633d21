#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// The one table between X selection targets and the stored type identifiers, in both
// directions, and which targets of an offer are worth transferring.
namespace varnet::clipboardTargets {

// The offered targets as type identifiers, in the owner's order: mapped types under their
// identifier, marker targets as they are, the password-manager hint as the concealed marker,
// other application targets unchanged; protocol targets (TARGETS, TIMESTAMP, …) are left out.
QStringList typesOf(const QStringList& targets);

// The target whose bytes stand for a type: the most preferred of those offered that map to it;
// empty when none does.
QString targetFor(const QString& type, const QStringList& targets);

// The transferred bytes that stand for a type in an offer, if its target was transferred.
std::optional<QByteArray> dataFor(const QString& type, const QStringList& targets,
                                  const std::vector<std::pair<QString, QByteArray>>& transferred);

// The marker targets: an offer naming any of them anywhere in its list is not read.
const QStringList& markerTargets();
bool isMarker(const QString& target);

// The targets to transfer for an offer: one per storable type offered, nothing at all when the
// offer carries a marker, so concealed or transient content never leaves its owner.
QStringList targetsToRead(const QStringList& targets);

// The targets and bytes under which one stored representation is offered again.
std::vector<std::pair<QString, QByteArray>> targetsForWriting(const QString& type,
                                                              const QByteArray& bytes);

} // namespace varnet::clipboardTargets
