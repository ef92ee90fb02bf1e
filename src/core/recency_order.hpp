#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// Sorts `list` (records with an `id`) by the index of their id in `recent` (most recent first);
// ids not in `recent` come after all listed ones. Stable: ties keep their order.
template <class Record>
void recency_order(std::vector<Record>& list, const std::vector<std::string>& recent) {
    std::vector<std::size_t> ranks;
    ranks.reserve(list.size());
    for (const Record& record : list) {
        const auto at = std::find(recent.begin(), recent.end(), record.id);
        ranks.push_back(static_cast<std::size_t>(at - recent.begin()));
    }
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&ranks](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    std::vector<Record> sorted;
    sorted.reserve(list.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(list[index]));
    }
    list = std::move(sorted);
}
