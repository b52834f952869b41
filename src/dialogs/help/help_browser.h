#pragma once
// The help browser: a movable window on the modal host showing the help outline of the interface
// language, the tree of topics (or the hits of a search) on the left and the selected topic with
// all of its sub-topics on the right. It opens at a topic id, or at the first chapter when the id
// is unknown. Its position, once dragged, holds for every later opening from the same store.

#include "dialogs/help/model/help_outline.h"
#include "dialogs/help/model/help_outline_store.h"
#include "platform/async_result.h"
#include "settings/app_settings.h"

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QAbstractButton;

namespace cv {

class AppSettingsScope;
class CvDragHandle;

// The window's size in an application window of `area`: at most 940 by 620.
QSize helpWindowSize(QSize area);
// The window's top-left corner: `at` (else centred) kept so that 60 pixels stay inside
// horizontally and the top edge stays reachable.
QPointF helpWindowTopLeft(std::optional<QPointF> at, QSize area, QSize window);

// Opens the browser over the window of `context` in the interface language of `settings`; the result
// completes when it closes. `store` serves the outlines and keeps the window's position (the run's
// shared store when null).
AsyncResult<Done> showHelpBrowser(QWidget* context, AppSettingsScope& settings,
                                  std::optional<QString> openId = std::nullopt,
                                  HelpOutlineStore* store = nullptr);

class HelpBrowser : public QWidget {
    Q_OBJECT
  public:
    HelpBrowser(AppSettingsScope& settings, std::optional<QString> openId, HelpOutlineResult outline,
                HelpOutlineStore::BrowserPosition position, std::function<void()> onClose,
                QWidget* parent = nullptr);
    ~HelpBrowser() override;

    const HelpOutline* outline() const { return outline_.get(); }
    const HelpNode* selected() const { return selected_; }
    const QSet<QString>& expandedPaths() const { return expanded_; }
    QString searchText() const;
    void setSearchText(const QString& text);
    // What a click on a row of the tree or of the hit list does.
    void clickTopic(const HelpNode* node);
    void clickHit(const HelpNode* node);
    // The rows the left pane shows now, in order.
    QList<QWidget*> rows() const;

    QSize sizeHint() const override;

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

  private:
    // The window's parts, top to bottom.
    void addGrip(QVBoxLayout* column);
    void addHeader(QVBoxLayout* column);
    void addLoading(QVBoxLayout* column);
    void addBody(QVBoxLayout* column);
    void arrived(std::shared_ptr<const HelpOutline> outline);
    void retranslate();
    void rebuildLeft();
    void rebuildRight();
    void select(const HelpNode* node);
    void expandTo(const HelpNode* node);
    void addTreeRows(const HelpNode* node, QVBoxLayout* into);
    void addSection(const HelpNode* node, int level, QVBoxLayout* into);
    void addBlocks(const HelpNode* node, int indent, QVBoxLayout* into);
    void dragBy(QPointF delta);

    AppSettingsScope& settings_;
    AppLanguage language_;
    std::optional<QString> openId_;
    HelpOutlineStore::BrowserPosition position_;
    std::function<void()> onClose_;
    std::shared_ptr<const HelpOutline> outline_;
    const HelpNode* selected_ = nullptr;
    QSet<QString> expanded_;
    bool dragging_ = false;

    CvDragHandle* grip_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QLabel* problems_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QScrollArea* left_ = nullptr;
    QScrollArea* right_ = nullptr;
    QPointer<QWidget> shadow_; // a sibling under the window
};

} // namespace cv
