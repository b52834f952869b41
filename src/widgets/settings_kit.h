#pragma once
// The small views every tab of the settings window is made of: section headers, labelled rows,
// the hover buttons, check boxes, radio rows and drop-downs. They hold no logic beyond a hover
// flag; their texts are painted as written (an "&" is never read as a mnemonic).

#include "settings/app_settings.h"
#include "theme/cv_text_style.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cv {

// A label of plain text: no rich text, no mnemonic.
QLabel* settingsText(const QString& text, const CvTextStyle& style, QWidget* parent = nullptr);

// The title in capitals followed by a line filling the rest of the row.
class SettingsSectionHeader : public QWidget {
    Q_OBJECT
  public:
    SettingsSectionHeader(const QString& title, bool first, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    static CvTextStyle style();
    QString title_;
    bool first_;
};

// A row: the label over its hint (or a hint view in its place) on the left, the control at the
// right, both at the top. `name` names the row and, with "Control" appended, nothing else.
QWidget* settingsRow(const QString& name, const QString& label, const QString& hint, QWidget* control,
                     QWidget* parent, QWidget* hintView = nullptr);

// A text line under a row (a summary or an explanation): 11 pt, secondary colour, line height 1.4.
QLabel* settingsNote(const QString& text, QWidget* parent = nullptr);

// The hover-button family of the settings window.
class SettingsHoverButton : public QAbstractButton {
    Q_OBJECT
  public:
    enum class Kind { tab, mini, textAction, flag, link };
    SettingsHoverButton(Kind kind, const QString& label, std::function<void()> onTap, bool selected = false,
                        QWidget* parent = nullptr);
    bool isHovered() const { return hovered_; }
    bool isSelected() const { return selected_; }
    // The flag drawn before the label (flag buttons only).
    void setFlag(const QString& flag) { flag_ = flag; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    CvTextStyle labelStyle() const;
    Kind kind_;
    bool selected_;
    bool hovered_ = false;
    QString flag_;
};

// A check box in the shared look: no enlarged tap target, the tick in the text colour.
class SettingsCheckBox : public QAbstractButton {
    Q_OBJECT
  public:
    SettingsCheckBox(bool checked, std::function<void(bool)> onToggled, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A radio row: the ring (with its dot when selected), 6 pixels, the label.
class SettingsRadioRow : public QAbstractButton {
    Q_OBJECT
  public:
    SettingsRadioRow(const QString& label, bool selected, std::function<void()> onTap,
                     QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool selected_;
};

// The name of a note-input scheme, the same in every language.
QString noteInputSchemeName(NoteInputScheme scheme);

// A drop-down in the rows' look. `activated` acts also when the shown entry is chosen again.
QComboBox* settingsComboBox(QWidget* parent = nullptr);

// A drop-down over a list of values; choosing an entry hands its value on. The entry of
// `current` is shown; with none matching, `placeholder` (or nothing).
template <class T>
QComboBox* settingsChoice(const std::vector<std::pair<QString, T>>& entries, const std::optional<T>& current,
                          std::function<void(const T&)> onChosen, QWidget* parent = nullptr,
                          const QString& placeholder = {}) {
    QComboBox* combo = settingsComboBox(parent);
    auto values = std::make_shared<std::vector<T>>();
    int shown = -1;
    for (const auto& [label, value] : entries) {
        if (current && value == *current) shown = static_cast<int>(values->size());
        combo->addItem(label);
        values->push_back(value);
    }
    combo->setPlaceholderText(placeholder);
    combo->setCurrentIndex(shown);
    QObject::connect(combo, &QComboBox::activated, combo,
                     [values, onChosen = std::move(onChosen)](int index) {
                         if (index >= 0 && index < static_cast<int>(values->size()))
                             onChosen((*values)[static_cast<size_t>(index)]);
                     });
    return combo;
}

} // namespace cv
