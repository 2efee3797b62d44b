#pragma once

#include <QHash>
#include <QString>
#include <QVarLengthArray>

namespace kelvarion {

// Positions of a library's records by one text of theirs (the path, or the file name), so that
// "the newest record of this path" is found in constant time however large the library grows.
// Thread: that of its store.
class RecordIndex {
public:
    void clear() { positions_.clear(); }
    void reserve(qsizetype count) { positions_.reserve(count); }
    // Positions are kept sorted; appending the newest record is the cheap case.
    void add(const QString& text, qsizetype position);
    void remove(const QString& text, qsizetype position);
    // The highest position of text, or -1.
    qsizetype newest(const QString& text) const;
    bool contains(const QString& text) const { return positions_.contains(text); }

private:
    // Most texts name one record: its position is kept without an allocation of its own.
    QHash<QString, QVarLengthArray<qsizetype, 1>> positions_;
};

} // namespace kelvarion
