#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

// The atoms of an owner's TARGETS answer, as far as they are worth looking at.
namespace varnet::targetList {

// Real owners offer a few dozen targets; an answer listing more is cut here, so that a
// misbehaving owner cannot keep the reader busy naming atoms.
constexpr int kMaxTargets = 512;

// The atoms in the owner's order, without None and repeats: at most kMaxTargets of them, and
// after those every atom of alwaysKept that the answer names further on, so that a marker is
// seen wherever the owner lists it. Trailing bytes that make no whole atom are ignored.
std::vector<uint32_t> atomsOf(const QByteArray& reply,
                              const std::vector<uint32_t>& alwaysKept = {});

} // namespace varnet::targetList
