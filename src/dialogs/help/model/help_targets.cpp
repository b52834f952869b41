/*
 * Maps the help id of a screen region or button to the id of a help topic. A lookup first wants an
 * exact entry in the anchor table and then falls back to the part of the id before its first dot.
 * Both tables are built on first use and handed out by reference.
 */
#include "dialogs/help/model/help_targets.h"

namespace cv {

// Topic ids must be spelled as HelpNode::id() gives them: umlauts and dots survive slugging
// ("menü", "arr."), while blanks have become "-". An outline whose titles give other slugs, for
// instance in another language, needs these as explicit ids. Renaming a topic without an explicit
// id means changing its entry here.
const std::vector<std::pair<QString, QString>>& helpAnchorTable() {
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("tt.play"), QStringLiteral("noten/abspielen")},
        {QStringLiteral("tt.loop"), QStringLiteral("top-toolbar/loop")},
        {QStringLiteral("tt.repeat"), QStringLiteral("top-toolbar/arr.")},
        {QStringLiteral("tt.midi"), QStringLiteral("top-toolbar/midi-input")},
        {QStringLiteral("tt.instrument"), QStringLiteral("top-toolbar/instrument")},
        {QStringLiteral("tt.autochord"), QStringLiteral("top-toolbar/akkord-audio")},
        {QStringLiteral("tt.undo"), QStringLiteral("top-toolbar/undo-redo")},
        {QStringLiteral("tt.mode"), QStringLiteral("top-toolbar/globale-darstellung")},
        {QStringLiteral("tt.barsperline"), QStringLiteral("top-toolbar/takte-zeile")},
        {QStringLiteral("tt.raster"), QStringLiteral("top-toolbar/raster")},
        {QStringLiteral("tt.zoom"), QStringLiteral("top-toolbar/zoom")},
        {QStringLiteral("tt.tempo"), QStringLiteral("top-toolbar/tempo")},
        {QStringLiteral("tt.pdf"), QStringLiteral("top-toolbar/pdf")},
        {QStringLiteral("st.lyrics"), QStringLiteral("song-toolbar/lyrics")},
        {QStringLiteral("st.noten"), QStringLiteral("song-toolbar/noten")},
        {QStringLiteral("st.kompass"), QStringLiteral("song-toolbar/kompass")},
        {QStringLiteral("st.wdh"), QStringLiteral("song-toolbar/wdh.")},
        {QStringLiteral("st.section"), QStringLiteral("song-toolbar/abschnitt-label")},
        {QStringLiteral("st.volta"), QStringLiteral("song-toolbar/volta")},
        {QStringLiteral("st.dacapo"), QStringLiteral("song-toolbar/d.c.")},
        {QStringLiteral("st.segno"), QStringLiteral("song-toolbar/segno")},
        {QStringLiteral("st.coda"), QStringLiteral("song-toolbar/coda")},
        {QStringLiteral("st.strich"), QStringLiteral("song-toolbar/strich")},
        {QStringLiteral("st.timesig"), QStringLiteral("song-toolbar/taktart")},
        {QStringLiteral("st.scissors"), QStringLiteral("song-toolbar/schere")},
        {QStringLiteral("st.text"), QStringLiteral("song-toolbar/text")},
        {QStringLiteral("dialog.harmony"), QStringLiteral("menü/tools/harmonie-analyse")},
        {QStringLiteral("dialog.key"), QStringLiteral("song-header/tonart")},
        {QStringLiteral("dialog.harmony.bars"),
         QStringLiteral("menü/tools/harmonie-analyse/welche-takte-analysiert-werden")},
        {QStringLiteral("sheet"), QStringLiteral("einführung")},
        {QStringLiteral("sheet.balken"), QStringLiteral("akkord/balken")},
        {QStringLiteral("sheet.notensystem"), QStringLiteral("noten/notendarstellung-und-notensystem")},
        {QStringLiteral("sheet.overview"), QStringLiteral("grundidee-und-bearbeitung")},
        {QStringLiteral("sheet.chords"), QStringLiteral("akkord")},
        {QStringLiteral("sheet.notes"), QStringLiteral("noten")},
        {QStringLiteral("sheet.rmk"), QStringLiteral("takt/rechte-maustaste-und-klick-zonen")},
        {QStringLiteral("sheet.headbar"), QStringLiteral("song-header")},
    };
    return table;
}

// Compared with the whole first part of an id, so "tt" covers "tt.x" but not "ttx".
const std::vector<std::pair<QString, QString>>& helpPrefixTable() {
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("tt"), QStringLiteral("top-toolbar")},
        {QStringLiteral("st"), QStringLiteral("song-toolbar")},
        {QStringLiteral("sheet"), QStringLiteral("grundidee-und-bearbeitung")},
    };
    return table;
}

// "tt.zoom" has its own entry; "tt.x" has none and gets "top-toolbar"; "dialog.x" matches neither
// table and gives nothing.
std::optional<QString> helpTargetFor(const QString& id) {
    // The exact table must come first: "sheet" is in both, and the bare id leads to "einführung",
    // while an unlisted "sheet.x" leads to "grundidee-und-bearbeitung". The first match wins, so a
    // second entry with the same help id would have no effect.
    for (const auto& [helpId, topic] : helpAnchorTable())
        if (helpId == id) return topic;
    // An id without a dot is its own prefix, so plain "tt" also finds "top-toolbar".
    const QString prefix = id.section(QLatin1Char('.'), 0, 0);
    for (const auto& [p, topic] : helpPrefixTable())
        if (p == prefix) return topic;
    return std::nullopt;
}

} // namespace cv
