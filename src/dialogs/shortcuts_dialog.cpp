/*
 * Shows the keyboard shortcuts in a modal panel. shortcutSections() turns the language and the
 * note input scheme into plain data, the key columns are measured over all of it, and only then
 * are the widgets built, so that the sections share the same widths. The panel reads the settings
 * through a scope and hands it a callback to rebuild title, button and list. The texts are for
 * display: nothing here binds a key.
 */
#include "dialogs/shortcuts_dialog.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr int kShortcutsMaxWidth = 460;
constexpr int kShortcutsPadding = 20;
// The least width of a key column; a wider cap widens its column.
constexpr int kKeyColWidth = 80;
constexpr int kColGap = 14;
// Room kept between the list and the window's edges when the window is low.
constexpr int kWindowMargin = 24;

// A QLabel draws its text in the WindowText role; the other colours of the palette stay as they
// are.
void shortcutsColour(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

// The label has no parent yet; the layout it is added to provides one. Plain text format makes a
// string with "<" or "&" appear as written instead of being read as markup.
QLabel* shortcutsMakeLabel(const QString& text, double px, const QColor& c,
                           QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    QFont font = CvTextStyles::uiFont(px);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    shortcutsColour(label, c);
    return label;
}

// Used both for measuring and for drawing, so that the width worked out for a column fits the cap
// painted in it.
QFont keyCapFont() {
    QFont font = CvTextStyles::monoFont(11);
    font.setWeight(QFont::Medium);
    return font;
}

// The width of a key cap: its text and 6 pixels either side.
int keyCapWidth(const QString& text) {
    return int(std::ceil(QFontMetricsF(keyCapFont()).horizontalAdvance(text))) + 12;
}

// A key text on a small cap: one line, never cut, in the mono face.
class KeyCap : public QWidget {
  public:
    explicit KeyCap(QString text) : text_(std::move(text)) {
        setObjectName(QStringLiteral("ShortcutKeyCap"));
        // Makes the text readable from outside as a dynamic property, without access to this local
        // class.
        setProperty("keyText", text_);
        setFont(keyCapFont());
    }
    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // A font height of 15 gives 16.5, rounded up to 17, plus 4 = 21 pixels.
        return {keyCapWidth(text_), int(std::ceil(fm.height() * 1.1)) + 4};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(CvColors::overlay(0.06));
        // Moved in by half a pixel so that the 1-pixel outline falls on whole pixels and stays
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.setPen(CvColors::text());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text_);
    }

  private:
    QString text_;
};

// The widths of the two key columns: 80 pixels, or the widest cap of the column in any section, so
// that no key text is cut and the descriptions of all sections stay aligned.
struct KeyColumnWidths {
    int first = kKeyColWidth;
    int second = kKeyColWidth;
};

// Runs over all sections before any of them is built. With caps of 40 and 95 pixels a column
// becomes 95 wide; with 40 and 60 it stays at 80.
KeyColumnWidths keyColumnWidths(const std::vector<ShortcutSection>& sections) {
    KeyColumnWidths widths;
    for (const ShortcutSection& section : sections)
        for (const ShortcutRow& row : section.rows) {
            widths.first = std::max(widths.first, keyCapWidth(row.keys));
            // An empty second key measures only its 12 pixels of padding, so it cannot widen the
            // column.
            if (row.secondKeys) widths.second = std::max(widths.second, keyCapWidth(*row.secondKeys));
        }
    return widths;
}

// The column keeps its fixed width without a key as well, so the description beside it does not
// shift. A missing and an empty text both leave it without a cap.
QWidget* keyColumn(const std::optional<QString>& keys, int width) {
    auto* column = new QWidget;
    column->setFixedWidth(width);
    auto* layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    if (keys && !keys->isEmpty()) layout->addWidget(new KeyCap(*keys), 0, Qt::AlignCenter);
    return column;
}

QWidget* sectionWidget(const ShortcutSection& section, KeyColumnWidths widths) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("ShortcutSection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = shortcutsMakeLabel(section.title, 12, CvColors::textSecondary(), QFont::DemiBold);
    title->setObjectName(QStringLiteral("ShortcutSectionTitle"));
    column->addWidget(title);
    if (section.hint) {
        column->addSpacing(2);
        auto* hint = shortcutsMakeLabel(*section.hint, 10, CvColors::textTertiary());
        hint->setObjectName(QStringLiteral("ShortcutSectionHint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    column->addSpacing(6);
    if (section.columnHeaders) {
        auto* headers = new QHBoxLayout;
        headers->setSpacing(0);
        // Each header gets the width of its key column and the same gap after it as the rows
        // below, which keeps it centred over the caps.
        for (const auto& [text, width] : {std::pair{section.columnHeaders->first, widths.first},
                                          std::pair{section.columnHeaders->second, widths.second}}) {
            auto* header = shortcutsMakeLabel(text, 10, CvColors::textTertiary());
            header->setObjectName(QStringLiteral("ShortcutColumnHeader"));
            header->setAlignment(Qt::AlignHCenter);
            header->setFixedWidth(width);
            headers->addWidget(header);
            headers->addSpacing(kColGap);
        }
        headers->addStretch(1);
        column->addLayout(headers);
        column->addSpacing(3);
    }
    for (const ShortcutRow& row : section.rows) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("ShortcutRow"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(0);
        // Aligned to the top, so that the cap stays beside the first line when the description
        // wraps.
        layout->addWidget(keyColumn(row.keys, widths.first), 0, Qt::AlignTop);
        // Without a second key column its gap is left out too, and the description follows the
        // first column directly.
        if (section.threeColumns) {
            layout->addSpacing(kColGap);
            layout->addWidget(keyColumn(row.secondKeys, widths.second), 0, Qt::AlignTop);
        }
        layout->addSpacing(kColGap);
        auto* description = shortcutsMakeLabel(row.description, 12, CvColors::text());
        description->setObjectName(QStringLiteral("ShortcutDescription"));
        description->setWordWrap(true);
        // The description takes all the width the fixed columns leave, and wraps within it.
        layout->addWidget(description, 1);
        column->addWidget(line);
    }
    return box;
}

// A scroll area as tall as its content, so that the panel only scrolls when the window is lower.
class ListArea : public QScrollArea {
  public:
    // QScrollArea bounds its own hint to a multiple of the font height, which would make the list
    // scroll even in a tall window. This hint passes on the full height of the content, plus the
    // frame above and below.
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const QSize content = widget()->sizeHint();
        return {content.width(), content.height() + 2 * frameWidth()};
    }
};

// The constructor sets up the frame that stays: title, scrolling list and close button, the texts
// still empty. rebuild() fills in the texts and replaces the list's content, so it can run any
// number of times.
class ShortcutsPanel : public QWidget {
  public:
    ShortcutsPanel(AppSettingsScope& settings, std::function<void()> onClose)
        : settings_(settings), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("ShortcutsDialog"));
        setFixedWidth(kShortcutsMaxWidth);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kShortcutsPadding, kShortcutsPadding, kShortcutsPadding,
                                   kShortcutsPadding);
        column->setSpacing(0);
        title_ = shortcutsMakeLabel(QString(), 15, CvColors::text(), QFont::DemiBold);
        title_->setObjectName(QStringLiteral("ShortcutsTitle"));
        column->addWidget(title_);
        column->addSpacing(14);
        list_ = new ListArea;
        list_->setObjectName(QStringLiteral("ShortcutsList"));
        list_->setFrameShape(QFrame::NoFrame);
        // Lets the content follow the width of the viewport, so that descriptions wrap. That
        // matters because the horizontal scroll bar is switched off.
        list_->setWidgetResizable(true);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport paints no background of its own, so the panel's shows through.
        list_->viewport()->setAutoFillBackground(false);
        column->addWidget(list_, 1);
        column->addSpacing(20);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // onClose_ is called unchecked, so the panel must be given a callable one; an empty
        // std::function would throw.
        close_ = new CvDialogButton(
            QString(), [this] { onClose_(); }, true, this);
        close_->setObjectName(QStringLiteral("ShortcutsClose"));
        row->addWidget(close_);
        column->addLayout(row);
        // Must come last, as it uses title_, list_ and close_.
        rebuild();
    }

    // Limits the height to the parent's less 24 pixels above and below: a parent 500 high allows
    // 452. The list is the part that stretches, so it gives up the height and scrolls while title
    // and button stay in view.
    QSize sizeHint() const override {
        QSize hint = QWidget::sizeHint();
        if (parentWidget())
            hint.setHeight(std::min(hint.height(), parentWidget()->height() - 2 * kWindowMargin));
        return hint;
    }

  private:
    void rebuild() {
        // The callback passed along with the read leads back here when the settings change, so the
        // language and the note input scheme are read afresh on every run.
        const AppSettings& s = settings_.of(this, [this] { rebuild(); });
        const CvStrings t(s.language);
        title_->setText(t.shortcutsTitle());
        close_->setText(t.reverbClose());
        close_->updateGeometry();
        auto* content = new QWidget;
        auto* sections = new QVBoxLayout(content);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(14);
        const std::vector<ShortcutSection> all = shortcutSections(t, s.noteInputScheme);
        const KeyColumnWidths widths = keyColumnWidths(all);
        for (const ShortcutSection& section : all)
            sections->addWidget(sectionWidget(section, widths));
        // Takes up spare height at the end, which keeps the sections together at the top.
        sections->addStretch(1);
        // takeWidget() gives the old content back to the caller, so it has to be deleted here. On
        // the first run it returns null, and deleting null does nothing.
        delete list_->takeWidget();
        list_->setWidget(content);
        // Has to follow setWidget(), which switches the background filling of its widget on.
        content->setAutoFillBackground(false);
        // The new content changes sizeHint(), so the layout around the panel has to ask for it
        // again.
        updateGeometry();
    }

    // Held by reference, so the scope must outlive the panel.
    AppSettingsScope& settings_;
    std::function<void()> onClose_;
    QLabel* title_;
    ListArea* list_;
    CvDialogButton* close_;
};

} // namespace

// Builds the three sections as data, without widgets. Rows give their fields by position: keys,
// second keys, description. An empty pair of braces leaves the second keys unset.
std::vector<ShortcutSection> shortcutSections(const CvStrings& t, NoteInputScheme scheme) {
    // KbdModifiers has cmd set by default, as its plain use for the ⌘ entries below shows, so it
    // must be switched off here.
    const KbdModifiers none{.cmd = false};
    const KbdModifiers alt{.cmd = false, .alt = true};
    // A single letter carries no modifier, so the same text is passed for both forms.
    const auto letter = [&](const char* key) {
        return t.kbd(QString::fromLatin1(key), QString::fromLatin1(key), none);
    };

    ShortcutSection tools{.title = t.shortcutsSectionTools(), .hint = t.shortcutsToolsToggleHint()};
    tools.rows = {
        {letter("L"), {}, t.scLyrics()},
        {letter("N"), {}, t.scNoten()},
        {letter("K"), {}, t.stNoteEdit()},
        {letter("R"), {}, t.scWdh()},
        {letter("A"), {}, t.scSection()},
        {letter("V"), {}, t.scVolta()},
        {letter("D"), {}, t.scDaCapo()},
        {letter("E"), {}, t.scSegno()},
        {letter("O"), {}, t.scCoda()},
        {letter("I"), {}, t.scStrich()},
        {letter("W"), {}, t.barOpTimeSigAction()},
        {letter("C"), {}, t.scScissors()},
        {letter("T"), {}, t.scText()},
        {letter("X"), {}, t.scNoChord()},
        // Keys given with ⌃ take Ctrl off macOS, as the help writes them.
        {t.kbd(QStringLiteral("⌃A"), QStringLiteral("A")), {}, t.scPreExtension()},
        {letter("M"), {}, t.scChordNotesMode()},
        {letter("P"), {}, t.scMultiRest()},
        {QStringLiteral("<  >"), {}, t.scBarMark()},
        {t.kbd(QStringLiteral("⌥<"), QStringLiteral("<"), alt) + QStringLiteral("  ") +
             t.kbd(QStringLiteral("⌥>"), QStringLiteral(">"), alt),
         {},
         t.scBarMarkExtend()},
        {t.scBarMarkClickKey(), {}, t.scBarMarkClick()},
    };

    // The note keys come from the keymap of the chosen scheme, so this section changes with the
    // setting while the other two stay fixed.
    const NoteInputKeymap& keymap = keymapFor(scheme);
    ShortcutSection notes{.title = t.shortcutsSectionNotes(),
                          .hint = t.shortcutsNoteInputHint(),
                          .columnHeaders = std::pair{t.shortcutsColNoteValue(), t.topGroupGrid()},
                          .threeColumns = true};
    const QString values[] = {t.noteWhole(), t.noteHalf(), t.noteQuarter(), t.noteEighth(),
                              t.noteSixteenth()};
    // Pairs keys and names by index: the durations must run from whole to sixteenth, and there may
    // be no more of them than the five names in values.
    for (std::size_t i = 0; i < keymap.durations.size(); ++i) {
        // The same key fills both columns, plain for the note value and with the shift prefix for
        // the grid: a key labelled "4" appears as "4" and as the prefix followed by "4".
        const QString key = keyLabel(keymap.durations[i].key);
        notes.rows.push_back({key, t.shiftPrefix() + key, values[i]});
    }
    // Tuplet and dot have no grid key; the empty text leaves the second column blank but keeps its
    // width.
    notes.rows.push_back({noteKeyLabel(keymap.tupletKey, t.cmdPrefix()), QString(), t.noteTuplet()});
    notes.rows.push_back({keyLabel(keymap.dotKey), QString(), t.scNoteDot()});

    const KbdModifiers cmd{};
    // Sets only shift and keeps the default cmd, which gives both modifiers together.
    const KbdModifiers cmdShift{.shift = true};
    ShortcutSection general{.title = t.settingsTabGeneral()};
    general.rows = {
        {t.kbd(QStringLiteral("⌘ Z"), QStringLiteral("Z"), cmd), {}, t.scUndo()},
        {t.kbd(QStringLiteral("⇧ ⌘ Z"), QStringLiteral("Z"), cmdShift), {}, t.scRedo()},
        {QStringLiteral("Esc"), {}, t.scEsc()},
        {t.kbd(QStringLiteral("⌘ ,"), QStringLiteral(","), cmd), {}, t.scOpenSettings()},
        {QStringLiteral("Backspace"), {}, t.scDeleteSelection()},
        {t.kbd(QStringLiteral("⌥ S"), QStringLiteral("S"), alt), {}, t.scShortcuts()},
        {t.kbd(QStringLiteral("⌥ H"), QStringLiteral("H"), alt), {}, t.scHarmonyAnalysis()},
        {t.kbd(QStringLiteral("⌥ A"), QStringLiteral("A"), alt), {}, t.arrangementTitle()},
        {t.kbd(QStringLiteral("⌥ R"), QStringLiteral("R"), alt), {}, t.scReverb()},
        {t.kbd(QStringLiteral("⌘ +"), QStringLiteral("+"), cmd), {}, t.scZoomIn()},
        {t.kbd(QStringLiteral("⌘ −"), QStringLiteral("−"), cmd), {}, t.scZoomOut()},
        {t.kbd(QStringLiteral("⌘ 0"), QStringLiteral("0"), cmd), {}, t.scZoom100()},
        {t.kbd(QStringLiteral("⌘ 1"), QStringLiteral("1"), cmd), {}, t.zoomFitWidth()},
        // Tabs step with the Control key on every platform.
        {t.kbd(QStringLiteral("⌃ Tab"), QStringLiteral("Tab"), cmd), {}, t.scTabNaechster()},
        {t.kbd(QStringLiteral("⇧ ⌃ Tab"), QStringLiteral("Tab"), cmdShift), {}, t.scTabVoriger()},
        {t.kbd(QStringLiteral("⌘ W"), QStringLiteral("W"), cmd), {}, t.scTabSchliessen()},
        {t.kbd(QStringLiteral("⌘ Q"), QStringLiteral("Q"), cmd), {}, t.fileQuit()},
    };
    // This is also the order on screen, as the panel adds the sections one after the other.
    return {tools, notes, general};
}

// Returns at once with a result that completes when the dialog has closed. The settings scope is
// captured by reference and must stay valid while the panel is open.
AsyncResult<Done> showShortcutsDialog(QWidget* context, AppSettingsScope& settings) {
    AsyncCompleter<Done> done;
    ModalOptions options;
    options.name = QStringLiteral("ShortcutsLayer");
    // The bool reply carries no meaning: the close button only dismisses, and the continuation
    // ignores the value, so each answer completes the result in the same way.
    showModal<bool>(
        context,
        [&settings](const ModalReply<bool>& reply) -> QWidget* {
            return new ShortcutsPanel(settings, [reply] { reply.dismiss(); });
        },
        options)
        .then([done](const std::optional<bool>&) mutable { done.complete(Done{}); });
    return done.result();
}

} // namespace cv
