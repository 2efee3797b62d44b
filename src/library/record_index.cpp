/*
 * Maps each text to an ascending list of positions, so the newest one is simply the last element.
 */
#include "library/record_index.h"

#include <algorithm>

namespace kelvarion {

void RecordIndex::add(const QString& text, qsizetype position) {
    auto& list = positions_[text];
    if (list.empty() || list.back() < position)
        list.push_back(position);
    else
        list.insert(std::lower_bound(list.begin(), list.end(), position), position);
}

void RecordIndex::remove(const QString& text, qsizetype position) {
    auto it = positions_.find(text);
    if (it == positions_.end())
        return;
    auto& list = *it;
    const auto at = std::lower_bound(list.begin(), list.end(), position);
    // A position that is not listed is ignored; the remaining positions are not renumbered.
    if (at != list.end() && *at == position)
        list.erase(at);
    // Dropping the emptied entry keeps contains() from reporting a text without records.
    if (list.empty())
        positions_.erase(it);
}

qsizetype RecordIndex::newest(const QString& text) const {
    const auto it = positions_.constFind(text);
    return it == positions_.constEnd() || it->empty() ? -1 : it->back();
}

} // namespace kelvarion
