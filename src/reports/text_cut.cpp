#include "reports/text_cut.h"

#include <QTextBoundaryFinder>

namespace varnet::textCut {

QString prefix(const QString& text, qsizetype count) {
    // Every cluster is at least one code unit: a short text cannot need cutting.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (clusters < count && finder.toNextBoundary() != -1)
        ++clusters;
    const qsizetype end = finder.position() == -1 ? text.size() : finder.position();
    return text.left(end);
}

} // namespace varnet::textCut
