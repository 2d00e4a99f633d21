/*
 * Computes the row steps that turn one key list into another, and replays them. Removals come
 * first, from the bottom up. The surviving keys are then ranked by their new positions: one
 * longest increasing run of those ranks stays in place, and each other key moves right behind its
 * new predecessor. Insertions follow, from the top down. apply replays steps with the same index
 * arithmetic as the items model.
 */
#include "ui/panel/list_diff.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace varnet::listDiff {

namespace {

// The positions (into sequence) of one longest strictly increasing run of its values.
std::vector<bool> longestIncreasingRun(const std::vector<int>& sequence) {
    std::vector<int> tails; // tails[k]: position of the smallest end of a run of length k+1
    std::vector<int> previous(sequence.size(), -1);
    for (int i = 0; i < int(sequence.size()); ++i) {
        // Binary search for the first run end not smaller than the value, which keeps runs
        // strictly increasing. For 2 0 1 the tails go 2, then 0, then 0 1, and positions 1 and 2
        // are kept.
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), sequence[size_t(i)],
            [&](int position, int value) { return sequence[size_t(position)] < value; });
        if (at != tails.begin())
            previous[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(sequence.size(), false);
    // Walks back from the end of the longest run through the previous links; an empty sequence
    // keeps nothing.
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
}

int indexOf(const std::vector<QString>& keys, const QString& key) {
    // Gives keys.size() when the key is absent.
    return int(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

void moveRow(std::vector<QString>& keys, int from, int to) {
    QString key = std::move(keys[size_t(from)]);
    keys.erase(keys.begin() + from);
    // The same rule as the model's move: to counts positions before the removal.
    keys.insert(keys.begin() + (from < to ? to - 1 : to), std::move(key));
}

} // namespace

std::vector<ListStep> steps(const std::vector<QString>& before, const std::vector<QString>& after) {
    QHash<QString, int> afterIndex;
    afterIndex.reserve(qsizetype(after.size()));
    for (int i = 0; i < int(after.size()); ++i)
        afterIndex.insert(after[size_t(i)], i);

    std::vector<ListStep> result;
    // Removals from the bottom up, so that the rows above keep their numbers.
    for (int i = int(before.size()) - 1; i >= 0; --i) {
        if (afterIndex.contains(before[size_t(i)]))
            continue;
        const int last = i;
        // Extends the run upward so that adjacent removed rows make one step; A B C D losing B and
        // C gives one remove of 1..2.
        while (i > 0 && !afterIndex.contains(before[size_t(i - 1)]))
            --i;
        result.push_back({ListStep::Kind::remove, i, last, 0});
    }

    std::vector<QString> work;
    std::vector<int> order;
    QSet<QString> present;
    // work is before with the removals applied; order holds each survivor's index in after.
    for (const QString& key : before) {
        if (const auto it = afterIndex.constFind(key); it != afterIndex.constEnd()) {
            work.push_back(key);
            order.push_back(*it);
            present.insert(key);
        }
    }

    // The rows that keep their relative order stay; each other one moves right behind the row
    // that precedes it in the new order.
    const std::vector<bool> kept = longestIncreasingRun(order);
    QSet<QString> staying;
    for (size_t i = 0; i < work.size(); ++i)
        if (kept[i])
            staying.insert(work[i]);
    const QString* predecessor = nullptr;
    for (const QString& key : after) {
        if (!present.contains(key))
            continue;
        if (!staying.contains(key)) {
            const int from = indexOf(work, key);
            // With no predecessor yet, the key goes to the top. Positions are looked up in work as
            // it stands, since earlier moves have shifted it.
            const int to = predecessor ? indexOf(work, *predecessor) + 1 : 0;
            // A key already right behind its predecessor needs no step.
            if (from != to) {
                result.push_back({ListStep::Kind::move, from, from, to});
                moveRow(work, from, to);
            }
        }
        predecessor = &key;
    }

    // Insertions from the top down: every row above is already where it ends.
    for (int i = 0; i < int(after.size()); ++i) {
        if (present.contains(after[size_t(i)]))
            continue;
        const int first = i;
        // Adjacent new keys make one insert step.
        while (i + 1 < int(after.size()) && !present.contains(after[size_t(i + 1)]))
            ++i;
        result.push_back({ListStep::Kind::insert, first, i, 0});
    }
    return result;
}

// insert copies from after by position, so it needs the same after the steps were computed from.
std::vector<QString> apply(std::vector<QString> keys, const std::vector<ListStep>& steps,
                           const std::vector<QString>& after) {
    for (const ListStep& step : steps) {
        switch (step.kind) {
        case ListStep::Kind::remove:
            keys.erase(keys.begin() + step.first, keys.begin() + step.last + 1);
            break;
        case ListStep::Kind::move:
            moveRow(keys, step.first, step.to);
            break;
        case ListStep::Kind::insert:
            keys.insert(keys.begin() + step.first, after.begin() + step.first,
                        after.begin() + step.last + 1);
            break;
        }
    }
    return keys;
}

} // namespace varnet::listDiff
