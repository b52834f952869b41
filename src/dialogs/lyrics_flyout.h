#pragma once
// The lyrics of the whole song as one text in a modal flyout: one line per sheet line, the bars of a
// line separated by colons, an indicator of the line and bar the text cursor is in, and the lyrics
// display settings (which apply at once and are no part of the song's undo).

#include "platform/async_result.h"
#include "sheet/interaction/lyrics_text.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace cv {

class AppSettingsScope;
class CvSizeStepper;
class CvStrings;
template <class T> class ModalReply;

inline constexpr int kLyricsFlyoutMaxWidth = 520;

struct LyricsFlyoutInputs {
    QStringList lyrics; // of the listed bars, in order
    LyricsListing listing;
};

// Answers one text per listed bar on Apply (the lyrics as they were when the text is unchanged),
// none on Cancel, on the close button or when dismissed.
AsyncResult<std::optional<QStringList>> showLyricsFlyout(QWidget* context, AppSettingsScope& settings,
                                                         LyricsFlyoutInputs inputs);

// The numbered chips of the slots of the cursor's line, the cursor's bar highlighted.
class LyricsBarChips : public QWidget {
  public:
    explicit LyricsBarChips(QWidget* parent = nullptr);
    void setChips(int count, int current);
    int count() const { return count_; }
    int current() const { return current_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int count_ = 1;
    int current_ = 1;
};

class LyricsFlyout : public QWidget {
    Q_OBJECT
  public:
    LyricsFlyout(AppSettingsScope& settings, LyricsFlyoutInputs inputs, const ModalReply<QStringList>& reply);

    QPlainTextEdit* editor() const { return editor_; }
    LyricsCursor cursor() const { return cursor_; }
    LyricsBarChips* chips() const { return chips_; }

  private:
    void recomputeCursor();
    // The flyout's rows, top to bottom.
    void addTitleRow(QVBoxLayout* layout, const CvStrings& s, const ModalReply<QStringList>& reply);
    void addPositionRow(QVBoxLayout* layout, const CvStrings& s);
    void addHints(QVBoxLayout* layout, const CvStrings& s);
    void addStyleRow(QVBoxLayout* layout, const CvStrings& s);
    void addButtons(QVBoxLayout* layout, const CvStrings& s, const ModalReply<QStringList>& reply);
    void showSettings();

    AppSettingsScope& settings_;
    LyricsFlyoutInputs inputs_;
    QString initialText_;
    LyricsCursor cursor_;
    QPlainTextEdit* editor_;
    QLabel* lineNumber_;
    LyricsBarChips* chips_;
    CvSizeStepper* size_;
    QComboBox* font_;
    QCheckBox* show_;
};

} // namespace cv
