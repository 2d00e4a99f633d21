#pragma once

#include <QByteArray>

namespace varnet::test {

// A valid PNG of width × height black pixels at one bit per pixel. The pixels compress to
// almost nothing, so a file of a few hundred kilobytes declares billions of pixels: what a
// decoder that trusts the declared size would try to hold in memory whole.
QByteArray bombPng(int width, int height);

} // namespace varnet::test
