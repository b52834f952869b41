#pragma once
// The guided tour's twelve steps, and where on the window each step points: the anchors are help ids
// registered with the help controller (the toolbars' groups, the sheet's bars, the menu triggers); a
// step's target is the smallest rectangle around the visible views of its anchors.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class QWidget;

namespace cv {

class CvStrings;
class HelpArea;
class HelpController;

struct TutorialStep {
    bool intro = false; // the welcome step: its card shows the logo tile
    bool menu = false;  // shows the picture of its menu below the anchor
    QStringList anchors;
    QString (*title)(const CvStrings&) = nullptr;
    QString (*body)(const CvStrings&) = nullptr; // paragraphs separated by a blank line
};

// The steps in order.
std::span<const TutorialStep> tutorialSteps();

// The rectangle of a registered view in the coordinates of `window` while the user can see it: shown
// with all its ancestors (the views of an inactive tab are hidden) and in `window`.
std::optional<QRectF> tutorialVisibleRect(const HelpArea& area, const QWidget* window);

// The rectangle of an anchor id in `window`: of the views registered under it that are visible and not
// empty (and, for "sheet.…" ids, lie wholly inside the shown sheet area) the topmost, and within one
// row (tops at most half a pixel apart) the leftmost.
std::optional<QRectF> tutorialAnchorRect(const HelpController& help, const QString& id,
                                         const QWidget* window);

// The target of a step: the rectangle around its anchors' rectangles; the whole sheet area when a
// "sheet.…" step finds none of its views; none without a controller or anchors.
std::optional<QRectF> tutorialStepRect(const HelpController* help, const TutorialStep& step,
                                       const QWidget* window);

// For a menu step, the pictures of the menus its anchors open (the caller owns them): per anchor the
// first visible view, and below it the first view that can give a picture. Empty otherwise.
QList<QWidget*> tutorialMenus(const HelpController* help, const TutorialStep& step, const QWidget* window);

} // namespace cv
