// The Appearance tab: sizes, note style, voicing, lyrics, accidentals, diminished chords,
// syncopation, clefs in print, the colour scheme and the chord-bar colours.
#include "dialogs/settings/note_style_preview.h"
#include "dialogs/settings/settings_tabs.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_controller.h"
#include "theme/cv_colors.h"
#include "widgets/settings_kit.h"
#include "widgets/small_controls.h"

#include <QRegularExpression>

namespace cv {

// Splits a text into runs of music signs (true) and runs of other text (false). "a ♪♫ b" gives "a
// " false, "♪♫" true and " b" false: neighbouring signs form one run. The runs joined in order
// give the text again, and an empty text gives an empty list.
std::vector<std::pair<QString, bool>> largeGlyphRuns(const QString& text) {
    static const QRegularExpression glyphs(QStringLiteral("[♪♩♫♬‿]+"));
    std::vector<std::pair<QString, bool>> runs;
    qsizetype at = 0;
    for (auto it = glyphs.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Skipped when a sign stands right at the start, so that no empty run is added.
        if (m.capturedStart() > at) runs.emplace_back(text.mid(at, m.capturedStart() - at), false);
        runs.emplace_back(m.captured(), true);
        at = m.capturedEnd();
    }
    // The words after the last sign, or the whole text if it has no sign.
    if (at < text.size()) runs.emplace_back(text.mid(at), false);
    return runs;
}

namespace {

// The hint of the syncopation row: the note characters at 18 pt amid the 11-pt words.
QLabel* hintWithLargeGlyphs(const QString& text) {
    QString html = QStringLiteral("<div>");
    for (const auto& [run, glyph] : largeGlyphRuns(text)) {
        // The label reads its text as HTML, so an ampersand or angle bracket in a translation must
        // be escaped to appear as itself.
        const QString escaped = run.toHtmlEscaped();
        html += glyph ? QStringLiteral("<span style=\"font-size:18px\">%1</span>").arg(escaped) : escaped;
    }
    html += QStringLiteral("</div>");
    QLabel* label = settingsText(QString(), {.color = CvColors::textSecondary(), .size = 11});
    // Set explicitly, so Qt does not have to guess from the text whether it is HTML.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("hint"));
    return label;
}

// Builds the choice, then replaces the look of its open list. The delegate has the combo box as
// its parent and is deleted with it.
QComboBox* noteStyleChoice(const CvStrings& t, NoteStyle current, AppSettingsController* c) {
    std::vector<std::pair<QString, NoteStyle>> entries;
    for (NoteStyle style : {NoteStyle::ovals, NoteStyle::bravura, NoteStyle::petaluma, NoteStyle::sebastian})
        entries.emplace_back(t.labelForNoteStyle(style), style);
    QComboBox* combo =
        settingsChoice<NoteStyle>(entries, current, [c](const NoteStyle& v) { c->setNoteStyle(v); });
    // Pairs combo item i with entries[i], which needs settingsChoice() to add one item per entry
    // in the same order. The delegate reads this value to know which style to paint.
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemData(i, static_cast<int>(entries[static_cast<size_t>(i)].second), Qt::UserRole);
    // The open list shows a preview beside each entry; the closed control only the label.
    combo->setItemDelegate(new NoteStyleItemDelegate(combo));
    combo->setObjectName(QStringLiteral("noteStyle"));
    return combo;
}

// Returns the same combo box, so that a choice can be built, named and passed to settingsRow() in
// one expression.
QComboBox* named(QComboBox* combo, const QString& name) {
    combo->setObjectName(name);
    return combo;
}

// The stepper has no parent yet, so it depends on the row it is passed to for its owner.
QWidget* stepper(double value, std::function<void(double)> set, const QString& name) {
    auto* s = new CvSizeStepper(value, std::move(set));
    s->setObjectName(name);
    return s;
}

QWidget* checkBox(bool on, std::function<void(bool)> set, const QString& name) {
    auto* box = new SettingsCheckBox(on, std::move(set));
    box->setObjectName(name);
    return box;
}

// The title size, note style, chord voicing and the lyrics' font and size.
void appearanceSizeAndFontRows(SettingsColumn& column, const SettingsTabContext& context) {
    // The references into the context serve while the rows are built; the callbacks capture c
    // alone, so they do not depend on the context afterwards. The controller itself must outlive
    // the controls.
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* c = &context.controller;
    column.header(t.settingsSectionNotesChords());
    column.row(settingsRow(
        QStringLiteral("rowTitleSize"), t.settingsTitleSize(), t.settingsTitleSizeHint(),
        stepper(
            s.titleFontSize, [c](double v) { c->setTitleFontSize(v); }, QStringLiteral("titleSize")),
        nullptr));
    // Has its own builder because its list shows previews, which the plain choices below do not.
    column.row(settingsRow(QStringLiteral("rowNoteStyle"), t.settingsNoteStyle(), t.settingsNoteStyleHint(),
                           noteStyleChoice(t, s.noteStyle, c), nullptr));
    // Labels and values travel as pairs, so the callback gets the enum value and no index has to
    // be translated back.
    std::vector<std::pair<QString, ChordVoicingStyle>> voicings;
    for (ChordVoicingStyle v : {ChordVoicingStyle::block, ChordVoicingStyle::smooth, ChordVoicingStyle::rich})
        voicings.emplace_back(t.labelForChordVoicing(v), v);
    column.row(settingsRow(
        QStringLiteral("rowChordVoicing"), t.settingsChordVoicing(), t.settingsChordVoicingHint(),
        named(settingsChoice<ChordVoicingStyle>(voicings, s.chordVoicing,
                                                [c](const ChordVoicingStyle& v) { c->setChordVoicing(v); }),
              QStringLiteral("chordVoicing")),
        nullptr));
    // Two fixed entries, so the pairs are written in place instead of in a loop.
    column.row(
        settingsRow(QStringLiteral("rowLyricsFont"), t.settingsLyricsFont(), t.settingsLyricsFontHint(),
                    named(settingsChoice<LyricsFont>(
                              {{t.labelForLyricsFont(LyricsFont::sans), LyricsFont::sans},
                               {t.labelForLyricsFont(LyricsFont::handwritten), LyricsFont::handwritten}},
                              s.lyricsFont, [c](const LyricsFont& v) { c->setLyricsFont(v); }),
                          QStringLiteral("lyricsFont")),
                    nullptr));
    column.row(settingsRow(
        QStringLiteral("rowLyricsSize"), t.settingsLyricsSize(), t.settingsLyricsSizeHint(),
        stepper(
            s.lyricsFontSize, [c](double v) { c->setLyricsFontSize(v); }, QStringLiteral("lyricsSize")),
        nullptr));
}

// How accidentals, half-diminished chords and syncopations are written, repeated headers, the scheme.
void appearanceSymbolAndSchemeRows(SettingsColumn& column, const SettingsTabContext& context) {
    // Adds its rows under the header that is already open, so it has to run after
    // appearanceSizeAndFontRows() and before the chord-bar header.
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* c = &context.controller;
    column.row(settingsRow(QStringLiteral("rowAccidentals"), t.settingsAccidentalDisplay(),
                           t.settingsAccidentalDisplayHint(),
                           named(settingsChoice<AccidentalDisplayMode>(
                                     {{t.labelForAccidentalDisplayMode(AccidentalDisplayMode::chordBased),
                                       AccidentalDisplayMode::chordBased},
                                      {t.labelForAccidentalDisplayMode(AccidentalDisplayMode::keyBased),
                                       AccidentalDisplayMode::keyBased}},
                                     s.accidentalDisplayMode,
                                     [c](const AccidentalDisplayMode& v) { c->setAccidentalDisplayMode(v); }),
                                 QStringLiteral("accidentals")),
                           nullptr));
    column.row(settingsRow(
        QStringLiteral("rowHalfDim"), t.settingsHalfDim(), t.settingsHalfDimHint(),
        named(settingsChoice<HalfDiminishedStyle>(
                  {{t.labelForHalfDiminishedStyle(HalfDiminishedStyle::symbol), HalfDiminishedStyle::symbol},
                   {t.labelForHalfDiminishedStyle(HalfDiminishedStyle::minorSevenFlatFive),
                    HalfDiminishedStyle::minorSevenFlatFive}},
                  s.halfDiminishedStyle, [c](const HalfDiminishedStyle& v) { c->setHalfDiminishedStyle(v); }),
              QStringLiteral("halfDim")),
        nullptr));
    // Goes in as a note, not a row: explanatory text with no control or setting behind it.
    QLabel* explain = settingsNote(t.settingsDiminishedExplain());
    explain->setObjectName(QStringLiteral("diminishedExplain"));
    column.note(explain);
    // A yes/no setting offered as two named choices: the standard entry stores true, the
    // conservative one false. The plain hint stays empty, as the label from hintWithLargeGlyphs()
    // is passed as the last argument in its place; a plain string could not enlarge the note
    // signs.
    column.row(settingsRow(
        QStringLiteral("rowSyncopation"), t.settingsSyncopation(), QString(),
        named(settingsChoice<bool>(
                  {{t.settingsSyncopationStandard(), true}, {t.settingsSyncopationConservative(), false}},
                  s.syncopationSingleGlyph, [c](const bool& v) { c->setSyncopationSingleGlyph(v); }),
              QStringLiteral("syncopation")),
        nullptr, hintWithLargeGlyphs(t.settingsSyncopationHint())));
    column.row(settingsRow(QStringLiteral("rowRepeatedHeaders"), t.settingsRepeatedHeaders(),
                           t.settingsRepeatedHeadersHint(),
                           checkBox(
                               s.showRepeatedHeaders, [c](bool v) { c->setShowRepeatedHeaders(v); },
                               QStringLiteral("repeatedHeaders")),
                           nullptr));
    // A scheme missing from this list cannot be picked here, so a new CvSchemeName value needs an
    // entry as well as a label.
    std::vector<std::pair<QString, CvSchemeName>> schemes;
    for (CvSchemeName n :
         {CvSchemeName::dunkel, CvSchemeName::dunkelRuhig, CvSchemeName::hell, CvSchemeName::hellRuhig})
        schemes.emplace_back(t.labelForScheme(n), n);
    column.row(
        settingsRow(QStringLiteral("rowScheme"), t.settingsScheme(), t.settingsSchemeHint(),
                    named(settingsChoice<CvSchemeName>(schemes, s.schemeName,
                                                       [c](const CvSchemeName& v) { c->setSchemeName(v); }),
                          QStringLiteral("scheme")),
                    nullptr));
}

// Starts its own section, so it must come last: rows added after it would stand under the
// chord-bar header.
void appearanceChordBarRows(SettingsColumn& column, const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* c = &context.controller;
    column.header(t.settingsSectionChordBars());
    // The tab deals in preset values and labels; no actual colour passes through it.
    std::vector<std::pair<QString, ChordColorPreset>> presets;
    for (ChordColorPreset p :
         {ChordColorPreset::blaugrau, ChordColorPreset::warmSand, ChordColorPreset::sageMint})
        presets.emplace_back(t.labelForChordColorPreset(p), p);
    column.row(settingsRow(
        QStringLiteral("rowChordColor"), t.settingsChordColor(), t.settingsChordColorHint(),
        named(settingsChoice<ChordColorPreset>(presets, s.chordColorPreset,
                                               [c](const ChordColorPreset& v) { c->setChordColorPreset(v); }),
              QStringLiteral("chordColor")),
        nullptr));
    // The gradient is a setting of its own beside the preset: changing one calls a setter that
    // does not pass the other.
    column.row(settingsRow(QStringLiteral("rowChordGradient"), t.settingsChordColorGradient(),
                           t.settingsChordColorGradientHint(),
                           checkBox(
                               s.chordColorWithGradient, [c](bool v) { c->setChordColorWithGradient(v); },
                               QStringLiteral("chordGradient")),
                           nullptr));
    column.row(settingsRow(QStringLiteral("rowManualNotesHint"), t.settingsManualNotesHint(),
                           t.settingsManualNotesHintDesc(),
                           checkBox(
                               s.showManualNotesHint, [c](bool v) { c->setShowManualNotesHint(v); },
                               QStringLiteral("manualNotesHint")),
                           nullptr));
}

} // namespace

// The order of the calls is the order on screen and decides the sections: the first opens the
// notes-and-chords section, the second adds to it, the third opens the chord-bar section. The
// column is a local helper; the widget it hands back is what remains after the return, for the
// caller to place.
QWidget* buildAppearanceTab(const SettingsTabContext& context) {
    SettingsColumn column(QStringLiteral("AppearanceTab"));
    appearanceSizeAndFontRows(column, context);
    appearanceSymbolAndSchemeRows(column, context);
    appearanceChordBarRows(column, context);
    return column.widget();
}

} // namespace cv
