#pragma once
// How the window's parts become anchors of the guided tour. A TutorialMark registers the view it
// marks under a help id with the help controller, follows a change of controller or id and
// unregisters when the view goes; it draws nothing and takes no drop. A view that opens a menu can
// give the tour a still picture of that menu through TutorialMenuSource.

#include "dialogs/help/help_area.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace cv {

class HelpController;

class TutorialMenuSource {
  public:
    virtual ~TutorialMenuSource() = default;
    // A passive picture of the menu, owned by the caller; none when the menu has no entries.
    virtual QWidget* tutorialMenu() const = 0;
};

class TutorialMark : public QObject {
    Q_OBJECT
  public:
    // Lives as long as `view` (it is the view's child); registers at once when `help` is given.
    TutorialMark(const QString& id, QWidget* view, HelpController* help = nullptr);
    ~TutorialMark() override;

    const QString& id() const { return id_; }
    void setController(HelpController* help);
    void setId(const QString& id);

  private:
    void enrol();
    void withdraw();

    QString id_;
    HelpArea area_;
    QPointer<HelpController> help_;
};

} // namespace cv
