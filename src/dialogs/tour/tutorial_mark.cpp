/*
 * Keeps one view registered with the help controller under its current id, from construction until
 * the mark is destroyed.
 */
#include "dialogs/tour/tutorial_mark.h"

#include "dialogs/help/help_controller.h"

#include <QWidget>

namespace cv {

TutorialMark::TutorialMark(const QString& id, QWidget* view, HelpController* help)
    : QObject(view), id_(id), area_(view) {
    setObjectName(QStringLiteral("TutorialMark:") + id);
    setController(help);
}

TutorialMark::~TutorialMark() {
    withdraw();
}

void TutorialMark::setController(HelpController* help) {
    if (help_ == help) return;
    withdraw();
    help_ = help;
    enrol();
}

void TutorialMark::setId(const QString& id) {
    if (id_ == id) return;
    // Must run before id_ changes, since withdraw() unregisters under the id held at that moment.
    withdraw();
    id_ = id;
    setObjectName(QStringLiteral("TutorialMark:") + id);
    enrol();
}

void TutorialMark::enrol() {
    // help_ turns null by itself when the controller is destroyed first, so both calls are then
    // skipped.
    if (help_) help_->registerArea(id_, area_);
}

void TutorialMark::withdraw() {
    if (help_) help_->unregisterArea(id_, area_);
}

} // namespace cv
