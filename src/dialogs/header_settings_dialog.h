#pragma once
// The song header: title, composer, tempo, style, feel, clef, key, time signature and a whole-song
// transposition by semitones. The dialog works on its own copy of the song; every accepted edit
// builds the next song from it and hands it to the caller at once. There is no OK and no Cancel:
// closing keeps every change already handed back.

#include "i18n/cv_strings.h"
#include "model/song.h"
#include "platform/async_result.h"
#include "widgets/tap_tile.h"

#include <QLineEdit>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace cv {

class AppSettingsScope;
class NumberStepper;
template <class T> class ModalReply;

inline constexpr int kHeaderDialogMaxWidth = 480;
// The common styles offered beside the style's free text, the same in every language.
const QStringList& headerPlayStyles();

// Opens the dialog over the window of `context`; `onChanged` receives every accepted edit, inside the
// user's action. The key row's "?" opens the help browser at the key topic over the dialog. Completes
// once the dialog has closed.
AsyncResult<Done> showHeaderSettingsDialog(QWidget* context, AppSettingsScope& settings,
                                           bool internationalNoteNames,
                                           std::function<void(SongPtr)> onChanged, SongPtr song);

// A one-line text input that hands its text on only when the user ends the edit: by Enter (which
// then closes the dialog), by a pointer press outside it, or when it loses the keyboard focus.
class HeaderTextField : public QWidget {
    Q_OBJECT
  public:
    HeaderTextField(QString current, std::function<void(QString)> commit, std::function<void()> close,
                    int width, QWidget* parent = nullptr);
    ~HeaderTextField() override;
    // The dialog's song changed: a different value replaces the text, an equal one leaves it alone.
    void setCurrent(const QString& value);
    QLineEdit* edit() const { return edit_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tempo fields parse what was typed; text fields hand it on as it is.
    virtual void commitText(bool fromEnter);

    QString current_;
    std::function<void()> close_;
    QLineEdit* edit_;

  private:
    std::function<void(QString)> commit_;
};

// "♩=" and the tempo; any text can be typed, the commit decides what counts.
class HeaderTempoField : public HeaderTextField {
    Q_OBJECT
  public:
    HeaderTempoField(int current, std::function<void(int)> commit, std::function<void()> close,
                     QWidget* parent = nullptr);
    void setTempo(int tempo);

  protected:
    void paintEvent(QPaintEvent*) override;
    void commitText(bool fromEnter) override;

  private:
    int tempo_;
    std::function<void(int)> commitTempo_;
};

// Major or minor: two segments, "Dur" and "Moll" in every language.
class DurMollToggle : public QWidget {
    Q_OBJECT
  public:
    DurMollToggle(std::function<void(bool)> onChange, QWidget* parent = nullptr);
    void setState(bool minor, bool enabled);
    bool minor() const { return minor_; }
    QSize sizeHint() const override { return {96, 26}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    std::function<void(bool)> onChange_;
    bool minor_ = false;
    bool enabled_ = true;
};

// The boxed "?" at the end of the key row; it stays usable while the row is locked.
class HeaderHelpButton : public TapTile {
    Q_OBJECT
  public:
    HeaderHelpButton(const QString& tooltip, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
};

class HeaderSettingsDialog : public QWidget {
    Q_OBJECT
  public:
    HeaderSettingsDialog(const CvStrings& strings, bool internationalNoteNames,
                         std::function<void(SongPtr)> onChanged, SongPtr song, std::function<void()> close,
                         std::function<void()> showKeyHelp = {});

    const SongPtr& song() const { return song_; }
    bool isMinor() const { return isMinor_; }
    bool keyLocked() const { return song_->transpose != 0; }

    HeaderTextField* titleField() const { return title_; }
    HeaderTextField* composerField() const { return composer_; }
    HeaderTempoField* tempoField() const { return tempo_; }
    HeaderTextField* styleField() const { return styleText_; }
    QComboBox* styleList() const { return styleList_; }
    QComboBox* feelList() const { return feel_; }
    QComboBox* clefList() const { return clef_; }
    DurMollToggle* keyMode() const { return keyMode_; }
    QComboBox* keyList() const { return keyList_; }
    HeaderHelpButton* keyHelp() const { return keyHelp_; }
    NumberStepper* numeratorStepper() const { return numerator_; }
    NumberStepper* denominatorStepper() const { return denominator_; }
    NumberStepper* transposeStepper() const { return transpose_; }

  private:
    // The parts of the window, top to bottom; a scrolled column holds them.
    QWidget* buildScrolledContent();
    void addTextRows(QVBoxLayout* column, QWidget* content, const std::function<void()>& close);
    void addPlayStyleRow(QVBoxLayout* column, QWidget* content, const std::function<void()>& close);
    void addFeelAndClefRows(QVBoxLayout* column, QWidget* content);
    void addKeyRow(QVBoxLayout* column, QWidget* content, std::function<void()> showKeyHelp);
    void addTimeSigRow(QVBoxLayout* column, QWidget* content);
    void addPartAndTransposeRows(QVBoxLayout* column, QWidget* content);
    void addCloseRow(QVBoxLayout* column, QWidget* content, const std::function<void()>& close);
    void apply(SongPtr song);
    void refresh();
    void fillKeyList();
    QString keyLabel(int entry) const;
    void setTimeSig(std::optional<int> num, std::optional<int> den);
    void transposeBy(int n);

    CvStrings strings_;
    bool international_;
    std::function<void(SongPtr)> onChanged_;
    SongPtr song_;
    bool isMinor_;
    bool keyListMinor_ = false;
    HeaderTextField* title_;
    HeaderTextField* composer_;
    HeaderTempoField* tempo_;
    HeaderTextField* styleText_;
    QComboBox* styleList_;
    QComboBox* feel_;
    QComboBox* clef_;
    DurMollToggle* keyMode_;
    QComboBox* keyList_;
    HeaderHelpButton* keyHelp_;
    NumberStepper* numerator_;
    NumberStepper* denominator_;
    NumberStepper* transpose_;
};

} // namespace cv
