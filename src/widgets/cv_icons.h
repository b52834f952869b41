#pragma once
// The program's standard icons: Material Design icons (Apache-2.0, npm "@material-design-icons/svg"),
// fetched by the setup script into build/icons and never committed, drawn through QtSvg in any colour.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;

namespace cv {

enum class CvIcon {
    cut,             // open scissors
    copy,            // two sheets
    paste,           // clipboard
    deleteOutline,   // outlined bin
    settingsRestore, // circular arrow
    visibilityOff,   // crossed-out eye
    move,            // four arrows pointing outwards
    arrowForward,    // arrow pointing right
    close,           // cross
    chevronLeft,
    chevronRight,
    skipPrevious,
    skipNext,
    editOutline,   // outlined pencil
    undo,          // arrow turning back
    infoOutline,   // "i" in a circle
    arrowDropUp,   // small triangle pointing up
    arrowDropDown, // small triangle pointing down
    densityLarge,
    densitySmall,
    play,
    stop,
    arrowBack,           // arrow pointing left
    visibility,          // open eye
    unfoldMore,          // two arrows pointing apart
    unfoldLess,          // two arrows pointing together
    timer,               // stopwatch
    timerOff,            // stopwatch crossed out
    backspace,           // key with a cross
    verticalAlignTop,    // arrow up to a line
    verticalAlignBottom, // arrow down to a line
    repeat,              // two arrows in a loop
};

inline constexpr std::array kAllCvIcons{
    CvIcon::cut,
    CvIcon::copy,
    CvIcon::paste,
    CvIcon::deleteOutline,
    CvIcon::settingsRestore,
    CvIcon::visibilityOff,
    CvIcon::move,
    CvIcon::arrowForward,
    CvIcon::close,
    CvIcon::chevronLeft,
    CvIcon::chevronRight,
    CvIcon::skipPrevious,
    CvIcon::skipNext,
    CvIcon::editOutline,
    CvIcon::undo,
    CvIcon::infoOutline,
    CvIcon::arrowDropUp,
    CvIcon::arrowDropDown,
    CvIcon::densityLarge,
    CvIcon::densitySmall,
    CvIcon::play,
    CvIcon::stop,
    CvIcon::arrowBack,
    CvIcon::visibility,
    CvIcon::unfoldMore,
    CvIcon::unfoldLess,
    CvIcon::timer,
    CvIcon::timerOff,
    CvIcon::backspace,
    CvIcon::verticalAlignTop,
    CvIcon::verticalAlignBottom,
    CvIcon::repeat,
};

// The icon's file below the icon folder, such as "outlined/delete.svg".
QString cvIconFile(CvIcon icon);

// The folder of the fetched icons: $CV_ICON_DIR when set, else the nearest "icons" folder beside or
// above the executable.
QString defaultIconFolder();

// Paints the icon into the largest square centred in `box`, in `color` (its alpha included), sharp
// at the painter's scale. An icon whose file is missing paints nothing and logs once.
void paintCvIcon(QPainter& painter, CvIcon icon, const QRectF& box, const QColor& color);

// The icon as a pixmap `size` logical pixels square at the device pixel ratio.
QPixmap cvIconPixmap(CvIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace cv
