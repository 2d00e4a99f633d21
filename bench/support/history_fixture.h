#pragma once

#include <QString>

namespace varnet::bench {

// The five kinds of search the panel sees, chosen from the fixture's vocabulary: the first
// letter and the first two letters of its most frequent word, a word of middling frequency,
// the first three letters of two frequent words, and a text found nowhere.
struct FixtureQueries {
    QString oneLetter;
    QString twoLetters;
    QString word;
    QString twoTokens;
    QString noMatch;
};

// A support directory ("history.sqlite" and "blobs") holding a history of the given number of
// items: texts of realistic lengths over a vocabulary with a natural spread of frequencies, one
// item in fifty an image with a thumbnail and recognised text. Built once through the store's
// own schema and kept under the build folder; later runs reuse it. Callers copy it before
// changing anything.
QString historyFixture(int items);

const FixtureQueries& fixtureQueries();

} // namespace varnet::bench
