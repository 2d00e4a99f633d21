#pragma once

#include <QString>

namespace varnet {

// One line of text found in an image, placed on the image in fractions of its size.
struct RecognizedLine {
    // The line's best reading, as the engine gave it (not trimmed).
    QString text;
    // Box height as a fraction of the image height (0…1).
    double height = 0;
    // From the image's top edge to the top of the box, as a fraction of the image height.
    double top = 0;
    // From the image's left edge to the left side of the box, as a fraction of the image width.
    double left = 0;

    bool operator==(const RecognizedLine&) const = default;
};

} // namespace varnet
