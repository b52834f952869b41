#pragma once
// A two-dimensional displacement in sheet coordinates (a mark moved from where the sheet puts it).

namespace cv {

struct Offset {
    double dx = 0.0;
    double dy = 0.0;
    friend bool operator==(const Offset&, const Offset&) = default;
};

} // namespace cv
