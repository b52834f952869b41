#pragma once
// The window's own menu bar, 24 px high above the top toolbar: the File, Transposition, Bar, Tools
// and Help menus, the help-mode trigger "?", the song's title in the middle (a click opens the song
// header) and the saved hint at the right. While one menu is open, moving the pointer over another
// trigger switches to its menu without a click. The shell hands it the active tab's objects anew
// whenever the active tab changes.

#include "dialogs/tour/tutorial_mark.h"
#include "shell/menu_bar_entries.h"
#include "widgets/tap_tile.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace cv {

class AppSettingsScope;
class MenuTrigger;

// What a trigger's popup shows, made anew at every opening.
struct MenuContent {
    std::vector<MenuEntry> entries;
    std::optional<QString> hint; // a header line above the entries
    // A header view instead of the hint (the transposition stepper); it keeps the menu open.
    std::function<QWidget*()> header;
};

// A bar's triggers in the order they were mounted, and the one whose menu is open. The bar owns it.
class MenuLeiste {
  public:
    void anmelden(MenuTrigger* trigger);
    void abmelden(MenuTrigger* trigger);
    void nichtMehrOffen(MenuTrigger* trigger);
    void setOffen(MenuTrigger* trigger) { offen_ = trigger; }
    MenuTrigger* offen() const { return offen_; }
    // The hover over an open popup's barrier, in window coordinates of `window`.
    void ueberfahren(QWidget* window, QPoint position);

  private:
    std::vector<QPointer<MenuTrigger>> triggers_;
    QPointer<MenuTrigger> offen_;
};

class MenuTrigger : public TapTile, public TutorialMenuSource {
    Q_OBJECT
  public:
    MenuTrigger(MenuLeiste& leiste, const QString& title, std::function<MenuContent()> content,
                QWidget* parent = nullptr);
    ~MenuTrigger() override;

    void setTitle(const QString& title);
    void setReleaseFocus(std::function<void()> release) { releaseFocus_ = std::move(release); }
    const QString& title() const { return title_; }
    bool isMenuOpen() const { return bool(close_); }
    MenuContent content() const { return content_ ? content_() : MenuContent{}; }
    // Opens the menu under the trigger; the chosen entry's action runs after the popup closed and the
    // keyboard focus is let go.
    void open();
    // Closes the open popup without a choice.
    void schliessen();
    // A still picture of the menu for the guided tour; none when the menu has no entries. The caller
    // owns it.
    QWidget* tutorialMenu() const override;
    QSize sizeHint() const override;

  signals:
    void hoveredChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    MenuLeiste& leiste_;
    QString title_;
    std::function<MenuContent()> content_;
    std::function<void()> close_;
    std::function<void()> releaseFocus_;
};

class CvMenuBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 24;

    CvMenuBar(AppSettingsScope& settings, QWidget* parent = nullptr);
    ~CvMenuBar() override;
    // The active tab's objects and the shell's actions; the bar follows the new notifiers only.
    void setInputs(MenuBarInputs inputs);
    const MenuBarInputs& inputs() const { return inputs_; }
    // The triggers: File, Transposition, Bar, Tools, Help.
    MenuTrigger* trigger(int index) const { return triggers_.at(static_cast<size_t>(index)); }
    // The trigger whose menu is open; none while no menu is.
    MenuTrigger* openTrigger() const { return leiste_.offen(); }
    QWidget* helpTrigger() const { return helpTrigger_; }
    QWidget* titleLabel() const { return titleLabel_; }
    QWidget* savedHint() const { return savedHint_; }
    // The title label's text after its prefix, and the saved hint's text.
    QString titleText() const;
    QString savedText() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refreshTexts();
    void follow();

    AppSettingsScope& settings_;
    MenuBarInputs inputs_;
    MenuLeiste leiste_;
    std::vector<MenuTrigger*> triggers_;
    // The tour's anchors on the Transposition, Bar and Tools triggers.
    std::vector<TutorialMark*> tourMarks_;
    QWidget* helpTrigger_ = nullptr;
    QWidget* titleLabel_ = nullptr;
    QWidget* savedHint_ = nullptr;
    QList<QMetaObject::Connection> listeners_;
};

} // namespace cv
