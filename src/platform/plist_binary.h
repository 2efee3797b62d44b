#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelvarion::plist {

// Binary property lists ("bplist00"), read without libplist: every offset, length and reference
// is checked against the input, nesting stops at kMaxDepth and shared sub-trees cannot multiply
// the output beyond a fixed budget. Thread: any.
bool isBinary(const QByteArray& bytes);
// nullopt (and the reason in *error) for anything that is not a well-formed binary property list.
std::optional<QVariant> readBinary(const QByteArray& bytes, QString* error = nullptr);

} // namespace kelvarion::plist
