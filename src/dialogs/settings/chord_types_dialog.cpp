/*
 * Lays out a fixed table of chord spellings and explanations in a scrolling modal panel.
 * chordTypesContent() returns the table as one flat list, buildList() turns each entry into a
 * heading or a two-column row, and showChordTypesDialog() puts that widget between a title and a
 * close button. The panel's height is worked out once while it is built, from the list's size hint
 * and the window, so the list has to exist before the size is set.
 */
#include "dialogs/settings/chord_types_dialog.h"

#include "theme/cv_colors.h"
#include "widgets/modal_host.h"
#include "widgets/settings_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace cv {

// A title heads the rows after it up to the next title: the order of the entries is the grouping,
// and a row moved past a title changes its section.
std::vector<ChordTypesEntry> chordTypesContent(const CvStrings& t) {
    auto title = [](const QString& text) { return ChordTypesEntry{true, {}, text}; };
    // The UTF-16 literals carry signs such as °, Δ and ø; fromUtf16() reads each up to its
    // terminating zero.
    auto row = [](const char16_t* examples, const QString& text) {
        return ChordTypesEntry{false, QString::fromUtf16(examples), text};
    };
    return {
        title(t.chordTypesSectionRoot()),
        row(u"C  C#  Db  D  Eb  E", t.chordTypesRootNatural()),
        row(u"F  F#  Gb  G  Ab  A  Bb  B", t.chordTypesRootDash()),
        row(u"H  Hb", t.chordTypesRootGerman()),
        title(t.chordTypesSectionTriad()),
        row(u"C", t.chordTypesTriadMajor()),
        row(u"Cm  C-  Cmin  Cminor", t.chordTypesTriadMinor()),
        row(u"Cdim  C°  Co  Cdiminished", t.chordTypesTriadDim()),
        row(u"Caug  C+  Caugmented", t.chordTypesTriadAug()),
        row(u"Csus2  Csus4", t.chordTypesTriadSus()),
        title(t.chordTypesSectionSeventh()),
        row(u"C7", t.chordTypesDom7()),
        row(u"Cmaj7  CM7  CΔ  CΔ7  Cj7  Cmajor7", t.chordTypesMaj7()),
        row(u"Cm7  C-7", t.chordTypesMin7()),
        row(u"Cmmaj7  CmM7  Cmj7  Cm(maj7)", t.chordTypesMinMaj7()),
        row(u"CminMaj7  Cminmaj7", t.chordTypesMinMaj7Long()),
        row(u"Cdim7  C°7  Co7", t.chordTypesDim7()),
        row(u"Cm7b5  Cø  Cø7  Co/", t.chordTypesHalfDim()),
        row(u"Caug7  C+7", t.chordTypesAug7()),
        title(t.chordTypesSectionExtensions()),
        row(u"C6  Cm6", t.chordTypesSixth()),
        row(u"C6/9", t.chordTypesSixNine()),
        row(u"C9  Cm9  Cmaj9  CΔ9  Cj9", t.chordTypesNinth()),
        row(u"C11  Cm11  Cmaj11", t.chordTypesEleventh()),
        row(u"C13  Cm13  Cmaj13", t.chordTypesThirteenth()),
        row(u"Cø9  Cmmaj9  Cmmaj11", t.chordTypesMixedExtensions()),
        title(t.chordTypesSectionAlterations()),
        row(u"C7b5  C7#5  C7b9  C7#9", t.chordTypesAlt5_9()),
        row(u"C7b13  C7#11", t.chordTypesAlt11_13()),
        title(t.chordTypesSectionAdd()),
        row(u"Cadd9  Cadd2", t.chordTypesAdd9()),
        row(u"Cadd11  Cadd4", t.chordTypesAdd11()),
        row(u"Cno3  Comit3", t.chordTypesNo3()),
        row(u"Cno5  Comit5", t.chordTypesNo5()),
        row(u"C5", t.chordTypesPower()),
        title(t.chordTypesSectionBracket()),
        row(u"Am(maj7)  D7(b9)", t.chordTypesBracket()),
        title(t.chordTypesSectionSlash()),
        row(u"C/E  Bb/G  Am/G", t.chordTypesSlashBass()),
        row(u"C/H  C/Hb", t.chordTypesSlashGerman()),
        title(t.chordTypesSectionSpecial()),
        row(u"N.C.  NC  n.c.", t.chordTypesNC()),
        row(u"/", t.chordTypesSlash()),
    };
}

namespace {

class ChordTypesPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(CvColors::menuDropdownBg());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// Returns the list without a parent; the scroll area takes ownership of it in setWidget(). Until
// then the caller holds it.
QWidget* buildList(const CvStrings& strings) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("ChordTypesList"));
    auto* v = new QVBoxLayout(list);
    // The 8 pixels on the right keep the text off the vertical scroll bar.
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(0);
    bool first = true;
    for (const ChordTypesEntry& entry : chordTypesContent(strings)) {
        if (entry.section) {
            // No gap above the first title, so that the list starts flush with its top; later
            // titles get 14 pixels to set them off from the rows before.
            v->addSpacing(first ? 0 : 14);
            first = false;
            QLabel* title =
                settingsText(entry.text, {.color = CvColors::accent(), .size = 13, .weight = 600}, list);
            title->setObjectName(QStringLiteral("ChordTypesSection"));
            v->addWidget(title);
            v->addSpacing(6);
            continue;
        }
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("ChordTypesRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(12);
        // Qt tries the families in order: IBMPlexMono, then those of monoFamilies(), then the
        // generic monospace.
        QStringList mono = CvTextStyles::monoFamilies();
        mono.prepend(QStringLiteral("IBMPlexMono"));
        mono << QStringLiteral("monospace");
        QLabel* examples = settingsText(
            entry.examples, {.color = CvColors::text(), .size = 12, .families = mono, .weight = 600}, row);
        examples->setObjectName(QStringLiteral("examples"));
        // The fixed width lines the explanations up in one column. Of the panel's 560 pixels, 40
        // go to the side margins, 8 to the list's margin, 160 to this label and 12 to the gap,
        // which leaves 340 for the explanation, less any scroll bar. Longer example lists wrap.
        examples->setFixedWidth(160);
        examples->setWordWrap(true);
        examples->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        h->addWidget(examples, 0, Qt::AlignTop);
        QLabel* text =
            settingsText(entry.text, {.color = CvColors::text(), .size = 12, .lineHeight = 1.4}, row);
        text->setObjectName(QStringLiteral("explanation"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        h->addWidget(text, 1, Qt::AlignTop);
        v->addWidget(row);
    }
    return list;
}

} // namespace

void showChordTypesDialog(QWidget* context, const CvStrings& strings) {
    ModalOptions options;
    options.name = QStringLiteral("ChordTypesLayer");
    options.frameRadius.reset();
    // Without a modal host there is no area to measure, and the height is then limited by the 640
    // alone.
    QWidget* area = ModalHost::of(context) ? ModalHost::of(context)->area() : nullptr;
    showModal<bool>(
        context,
        [strings, area](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new ChordTypesPanel;
            panel->setObjectName(QStringLiteral("ChordTypesDialog"));
            auto* v = new QVBoxLayout(panel);
            v->setContentsMargins(20, 20, 20, 16);
            v->setSpacing(0);
            QLabel* title = settingsText(strings.chordTypesDialogTitle(),
                                         {.color = CvColors::text(), .size = 16, .weight = 600}, panel);
            title->setObjectName(QStringLiteral("ChordTypesTitle"));
            v->addWidget(title);
            v->addSpacing(16);
            auto* scroll = new QScrollArea(panel);
            scroll->setObjectName(QStringLiteral("ChordTypesScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            // The list follows the width of the viewport, so long texts wrap and no horizontal
            // scroll bar is needed.
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // The scroll area and its viewport get the panel's fill colour, or the list would
            // stand out as a differently coloured box.
            QPalette fill = scroll->palette();
            fill.setColor(QPalette::Window, CvColors::menuDropdownBg());
            fill.setColor(QPalette::Base, CvColors::menuDropdownBg());
            scroll->setPalette(fill);
            scroll->viewport()->setPalette(fill);
            scroll->viewport()->setAutoFillBackground(true);
            QWidget* list = buildList(strings);
            list->setAutoFillBackground(false);
            scroll->setWidget(list);
            v->addWidget(scroll, 1);
            v->addSpacing(16);
            auto* close = new SettingsHoverButton(
                SettingsHoverButton::Kind::link, strings.reverbClose(), [reply] { reply.dismiss(); }, false,
                panel);
            close->setObjectName(QStringLiteral("ChordTypesClose"));
            v->addWidget(close, 0, Qt::AlignRight);
            // At most 560 × 640, and never taller than the window: the list scrolls instead.
            const int listHeight = list->sizeHint().height();
            // Everything but the list, from top to bottom: margin, title, gap, gap, button,
            // margin. The numbers repeat the margins and spacings set above and must change with
            // them.
            const int chrome = 20 + title->sizeHint().height() + 16 + 16 + close->sizeHint().height() + 16;
            int height = std::min(640, chrome + listHeight);
            // With an area 500 high the limit is 468, so a list that asks for more scrolls. The
            // floor of 200 takes over once the area is lower than 232.
            if (area) height = std::min(height, std::max(200, area->height() - 32));
            panel->setFixedSize(560, height);
            return panel;
        },
        std::move(options));
}

} // namespace cv
