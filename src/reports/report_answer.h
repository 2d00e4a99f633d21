#pragma once

#include <QByteArray>
#include <QString>

// What the report endpoint answers in the body of its reply.
namespace varnet::reportAnswer {

// The reference of a stored report: the "ref" string of a JSON object, empty otherwise.
QString reference(const QByteArray& body);
// The body as UTF-8 text, or empty when it is not valid UTF-8.
QString text(const QByteArray& body);

} // namespace varnet::reportAnswer
