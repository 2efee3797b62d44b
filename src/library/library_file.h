#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kelvarion::libraryfile {

// Reading and writing one library file: an XML property list whose root is an array of record
// dictionaries. Thread: any.

// The records in bytes; nullopt (and the reason) unless they are an array of dictionaries.
std::optional<QVariantList> parse(const QByteArray& bytes, QString* error = nullptr);

// The records of the file at path; an empty array when there is no file. A file that is not an
// array of dictionaries, or a symbolic link to nothing in its place, is kept aside (logged once)
// and an empty array is returned, so it is never overwritten. nullopt only when such a file
// could not be moved aside either.
std::optional<QVariantList> load(const QString& path);

// Replaces the file with the records through a temporary file and a rename; the old file stays
// intact when this fails. *error receives the reason.
bool write(const QString& path, const QVariantList& records, QString* error = nullptr);

} // namespace kelvarion::libraryfile
