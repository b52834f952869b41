/*
 * Builds the menus as lists of entries from the strings and inputs it is given, turns a list into
 * popup rows, and maps a chosen row's value back to the entry whose action it runs. Each builder
 * takes a snapshot: enabled states, ticks and the recent and preset lists are read during the
 * call, so a later change shows only in a newly built list. menuPopupEntries and runMenuValue need
 * the same unchanged list, because a value is a position in it. Actions copy the callbacks but
 * hold buses as raw pointers, so a bus must outlive the entries that use it.
 */
#include "shell/menu_bar_entries.h"

#include "audio/audio_export_bus.h"
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/preset_bus.h"
#include "buses/recent_files_controller.h"
#include "buses/song_io_bus.h"
#include "buses/view_flags.h"
#include "i18n/cv_strings.h"
#include "model/transpose.h"
#include "platform/file_names.h"

namespace cv {

namespace {

// Both levels must stay below this count: a child index of 1000 would encode as the first child of
// the next entry, and a top-level index of 1000 would decode as a child.
constexpr int kSubmenuBase = 1000;
// The three numbers belong together: 24 units, one ellipsis and 5 units make exactly 30, so a
// shortened label never exceeds the limit.
constexpr int kMaxLabel = 30;
constexpr int kHead = 24;
constexpr int kTail = 5;
constexpr int kInlineRecent = 5;

// Turns the entry's disabled flag into the row's enabled flag and leaves the action behind; the
// value is the only way back to it.
CvMenuEntry<int> popupRow(const MenuEntry& e, int value) {
    return CvMenuEntry<int>{.value = value, .label = e.label, .shortcut = e.hint, .enabled = !e.disabled};
}

// An entry whose action may be missing: then it cannot be chosen.
MenuEntry entry(const QString& label, std::function<void()> action, std::optional<QString> hint = {}) {
    // Read before the move below, which leaves the parameter's content unspecified.
    const bool missing = !action;
    return MenuEntry{
        .label = label, .hint = std::move(hint), .action = std::move(action), .disabled = missing};
}

// Wraps a bus request as an action. A null bus gives an empty function, which entry() turns into a
// disabled row, so callers need no null check of their own.
template <class Bus, class Post> std::function<void()> post(Bus* bus, Post what) {
    if (!bus) return {};
    return [bus, what] { what(*bus); };
}

} // namespace

std::vector<CvMenuEntry<int>> menuPopupEntries(const std::vector<MenuEntry>& entries) {
    std::vector<CvMenuEntry<int>> rows;
    rows.reserve(entries.size());
    // The index counts dividers too, so a row's value stays a direct index into entries.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const MenuEntry& e = entries[static_cast<size_t>(i)];
        if (e.separator) {
            rows.push_back(CvMenuEntry<int>::divider());
        } else if (e.children.empty()) {
            rows.push_back(popupRow(e, i));
        } else {
            // A parent is given no value of its own here; only its children carry one that leads
            // to an action.
            CvMenuEntry<int> parent{.label = e.label, .enabled = !e.disabled};
            for (int j = 0; j < static_cast<int>(e.children.size()); ++j) {
                const MenuEntry& c = e.children[static_cast<size_t>(j)];
                // Child 3 of entry 2 gets (2 + 1) * 1000 + 3 = 3003. The + 1 keeps children of
                // entry 0 at 1000 and above, apart from the top-level values.
                parent.children.push_back(c.separator ? CvMenuEntry<int>::divider()
                                                      : popupRow(c, (i + 1) * kSubmenuBase + j));
            }
            rows.push_back(std::move(parent));
        }
    }
    return rows;
}

void runMenuValue(const std::vector<MenuEntry>& entries, int value) {
    const MenuEntry* target = nullptr;
    // A negative value matches neither branch and leaves target null, so nothing runs.
    if (value >= 0 && value < kSubmenuBase) {
        if (value < static_cast<int>(entries.size())) target = &entries[static_cast<size_t>(value)];
    } else if (value >= kSubmenuBase) {
        // Undoes the encoding: 3003 / 1000 - 1 = 2 is the parent and 3003 % 1000 = 3 the child.
        // Both are checked against the list sizes before use.
        const int parent = value / kSubmenuBase - 1;
        const int child = value % kSubmenuBase;
        if (parent < static_cast<int>(entries.size())) {
            const auto& children = entries[static_cast<size_t>(parent)].children;
            if (child < static_cast<int>(children.size())) target = &children[static_cast<size_t>(child)];
        }
    }
    // The entry's own state is checked again, so a value that points at a divider, a disabled
    // entry or a parent without an action does nothing.
    if (target && !target->separator && !target->disabled && target->action) target->action();
}

QString smartTruncate(const QString& text) {
    if (text.size() <= kMaxLabel) return text;
    // For 40 units head is 24 and tail is 35: units 0 to 23 and 35 to 39 stay. The text has at
    // least 31 units here, so both positions looked at below exist.
    qsizetype head = kHead;
    qsizetype tail = text.size() - kTail;
    // Never cut a surrogate pair in two.
    if (text.at(head - 1).isHighSurrogate()) --head;
    // Moves past the second half of a pair whose first half was cut away. The whole character is
    // dropped, so the result can be a unit shorter at either cut.
    if (text.at(tail).isLowSurrogate()) ++tail;
    return text.left(head) + QStringLiteral("…") + text.mid(tail);
}

// Cuts after the last '/'; a path without one is taken whole.
QString recentLabel(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    // The extension goes first, so it neither uses up the 30 units nor takes the place of the
    // name's last five.
    return smartTruncate(stripSongExt(name));
}

// The save entry and the divider come first even when there are no presets; then follows one entry
// per preset, in the order the bus returns them.
std::vector<MenuEntry> presetSubmenu(const CvStrings& t, const MenuBarInputs& in) {
    std::vector<MenuEntry> children;
    children.push_back(entry(t.presetSaveCurrent(), in.presetSpeichern));
    children.push_back(MenuEntry::divider());
    // A missing bus is treated like an empty preset list and ends in the same placeholder row.
    const QList<PresetInfo> presets = in.presets ? in.presets->presets() : QList<PresetInfo>{};
    if (presets.isEmpty()) {
        children.push_back(MenuEntry{.label = t.presetNoneYet(), .disabled = true});
        return children;
    }
    for (const PresetInfo& p : presets) {
        std::function<void()> load;
        // Copies the callback and the path, so the action depends neither on the inputs nor on
        // this loop's preset. Without a callback load stays empty and the preset is listed but
        // disabled.
        if (in.presetLaden) load = [laden = in.presetLaden, path = p.path] { laden(path, std::nullopt); };
        children.push_back(entry(p.name, load));
    }
    return children;
}

std::vector<MenuEntry> fileMenu(const CvStrings& t, const MenuBarInputs& in) {
    std::vector<MenuEntry> m;
    m.push_back(entry(t.fileNew(), in.neuerSong, t.kbd(QStringLiteral("⌘N"), QStringLiteral("N"))));
    m.push_back(entry(t.fileOpen(), in.oeffnen, t.kbd(QStringLiteral("⌘O"), QStringLiteral("O"))));
    const QStringList recent = in.recentFiles ? in.recentFiles->paths() : QStringList{};
    // With no recent files the submenu, its divider and the inline entries are all left out.
    if (!recent.isEmpty()) {
        // The reference to the inputs is used only during this call; the action that goes into the
        // entry owns copies of the callback and the path.
        auto recentEntry = [&in](const QString& path) {
            std::function<void()> open;
            if (in.openRecent) open = [o = in.openRecent, path] { o(path); };
            return entry(recentLabel(path), open);
        };
        MenuEntry more{.label = t.fileRecentMore()};
        for (const QString& path : recent)
            more.children.push_back(recentEntry(path));
        m.push_back(std::move(more));
        m.push_back(MenuEntry::divider());
        // The inline entries repeat the start of the submenu: with 7 paths the submenu lists 7 and
        // the menu itself the first 5, with 3 paths both show 3.
        for (qsizetype i = 0; i < std::min<qsizetype>(kInlineRecent, recent.size()); ++i)
            m.push_back(recentEntry(recent[i]));
    }
    m.push_back(MenuEntry::divider());
    // Saving goes through the tab's bus, so without a bus this entry and the next are disabled,
    // while new and open depend on their own callbacks.
    m.push_back(entry(t.fileSave(), post(in.songIo, [](SongIoBus& b) { b.requestSave(); }),
                      t.kbd(QStringLiteral("⌘S"), QStringLiteral("S"))));
    m.push_back(entry(t.fileSaveAs(), post(in.songIo, [](SongIoBus& b) { b.requestSaveAs(); }),
                      t.kbd(QStringLiteral("⌘⇧S"), QStringLiteral("S"), {.cmd = true, .shift = true})));
    m.push_back(MenuEntry::divider());
    m.push_back(MenuEntry{.label = t.filePresets(), .children = presetSubmenu(t, in)});
    m.push_back(MenuEntry::divider());
    // WAV and MIDI share the audio bus and are enabled or disabled together; PDF and MusicXML each
    // depend on their own bus.
    m.push_back(MenuEntry{
        .label = t.fileExport(),
        .children = {
            entry(t.fileExportPdf(), post(in.pdfExport, [](PdfExportBus& b) { b.requestExport(); })),
            entry(t.fileExportMusicXml(),
                  post(in.musicXmlExport, [](MusicXmlExportBus& b) { b.requestExport(); })),
            entry(t.fileExportAudio(),
                  post(in.audioExport, [](AudioExportBus& b) { b.requestExport(AudioExportFormat::wav); })),
            entry(t.fileExportMidi(),
                  post(in.audioExport, [](AudioExportBus& b) { b.requestExport(AudioExportFormat::midi); })),
        }});
    m.push_back(MenuEntry::divider());
    // Uses the same MusicXML label as the export submenu, but runs a callback instead of posting
    // on a bus.
    m.push_back(
        MenuEntry{.label = t.fileImport(), .children = {entry(t.fileExportMusicXml(), in.musicXmlImport)}});
    m.push_back(MenuEntry::divider());
    m.push_back(entry(t.fileSettings(), in.openSettings, t.kbd(QStringLiteral("⌘,"), QStringLiteral(","))));
    m.push_back(entry(t.fileShortcuts(), in.openShortcuts,
                      t.kbd(QStringLiteral("⌥S"), QStringLiteral("S"), {.cmd = false, .alt = true})));
    m.push_back(entry(t.fileAbout(), in.openAbout));
    m.push_back(MenuEntry::divider());
    m.push_back(entry(t.fileQuit(), in.quit, t.kbd(QStringLiteral("⌘Q"), QStringLiteral("Q"))));
    return m;
}

// Has no default branch, so a compiler that warns about unhandled enumerators can point out a new
// preset; a value outside the cases gives an empty label.
QString transposeLabel(const CvStrings& t, TransposePreset preset) {
    switch (preset) {
    case TransposePreset::concert:
        return t.transposeConcert();
    case TransposePreset::bFlat:
        return t.transposeBb();
    case TransposePreset::eFlat:
        return t.transposeEb();
    case TransposePreset::f:
        return t.transposeF();
    case TransposePreset::a:
        return t.transposeA();
    }
    return {};
}

std::vector<MenuEntry> transposeMenu(const CvStrings& t, const MenuBarInputs& in) {
    TransposeBus* bus = in.transpose;
    // A missing notifier counts as no selection.
    const bool selected = in.barsSelected && in.barsSelected->value();
    constexpr TransposePreset kPresets[] = {TransposePreset::concert, TransposePreset::bFlat,
                                            TransposePreset::eFlat, TransposePreset::f, TransposePreset::a};
    // Makes the row for one preset in either submenu. Only the in-place list can show a tick,
    // placed before the preset whose semitones equal the bus's current value; a save-as row is
    // never ticked.
    auto presetEntry = [&](TransposePreset preset, bool saveAs) {
        const int semitones = transposePresetSemitones(preset);
        QString label = transposeLabel(t, preset);
        if (!saveAs && bus && bus->current() == semitones) label = QStringLiteral("✓ ") + label;
        std::function<void()> action;
        if (bus && saveAs) {
            // The suffix is worked out now and stored in the action, next to the semitones.
            action = [bus, semitones, suffix = transposePresetSaveAsSuffix(preset)] {
                bus->requestTransposeSaveAs(semitones, suffix);
            };
        } else if (bus) {
            action = [bus, semitones] { bus->requestTranspose(semitones); };
        }
        return entry(label, action);
    };
    // An octave is 12 semitones, negative for down. The flag tells the bus whether to shift only
    // the selected bars, and a null bus gives an empty action.
    auto octave = [bus](int semitones, bool selectedOnly) -> std::function<void()> {
        if (!bus) return {};
        return [bus, semitones, selectedOnly] { bus->requestOctaveShift(semitones, selectedOnly); };
    };
    std::vector<MenuEntry> m;
    m.push_back(entry(t.editOctaveUp(), octave(12, false)));
    m.push_back(entry(t.editOctaveDown(), octave(-12, false)));
    m.push_back(MenuEntry::divider());
    MenuEntry voice{.label = t.editTransposeVoice()};
    MenuEntry saveAs{.label = t.editTransposeSaveAs()};
    for (TransposePreset p : kPresets) {
        voice.children.push_back(presetEntry(p, false));
        // Concert appears only in the in-place list, so that submenu has five rows and this one
        // four.
        if (p != TransposePreset::concert) saveAs.children.push_back(presetEntry(p, true));
    }
    m.push_back(std::move(voice));
    m.push_back(std::move(saveAs));
    m.push_back(MenuEntry::divider());
    MenuEntry up = entry(t.editOctaveUpSelection(), octave(12, true));
    MenuEntry down = entry(t.editOctaveDownSelection(), octave(-12, true));
    // Adds the selection rule to what entry() decided; plain assignment would enable the row for a
    // missing bus as soon as bars are selected.
    up.disabled = up.disabled || !selected;
    down.disabled = down.disabled || !selected;
    m.push_back(std::move(up));
    m.push_back(std::move(down));
    return m;
}

std::vector<MenuEntry> barMenu(const CvStrings& t, const MenuBarInputs& in) {
    const bool selected = in.barsSelected && in.barsSelected->value();
    auto intent = [&in](BarMutationIntent what) {
        return post(in.barMutation, [what](BarMutationBus& b) { b.request(what); });
    };
    // Such an entry needs both the bus and a selection. Inserting a line at the end skips this
    // helper and needs the bus alone.
    auto needsSelection = [&](const QString& label, BarMutationIntent what) {
        MenuEntry e = entry(label, intent(what));
        e.disabled = e.disabled || !selected;
        return e;
    };
    return {
        needsSelection(t.toolsInsertBarBefore(), BarMutationIntent::insertBarBefore),
        needsSelection(t.toolsInsertBarAfter(), BarMutationIntent::insertBarAfter),
        needsSelection(t.toolsDeleteBar(), BarMutationIntent::deleteSelectedBars),
        needsSelection(t.toolsToggleBarHidden(), BarMutationIntent::toggleBarHidden),
        MenuEntry::divider(),
        entry(t.toolsInsertLineAtEnd(), intent(BarMutationIntent::insertLineAtEnd)),
    };
}

std::vector<MenuEntry> toolsMenu(const CvStrings& t, const MenuBarInputs& in) {
    // Each of these intents goes to the bar bus, so those entries are disabled together without
    // it; reverb uses its own callback and can stay enabled.
    auto intent = [&in](BarMutationIntent what) {
        return post(in.barMutation, [what](BarMutationBus& b) { b.request(what); });
    };
    const KbdModifiers alt{.cmd = false, .alt = true};
    return {
        entry(t.toolsSongHeader(), intent(BarMutationIntent::openSongHeader)),
        MenuEntry::divider(),
        entry(t.toolsHarmonyAnalysis(), intent(BarMutationIntent::openHarmonyAnalysis),
              t.kbd(QStringLiteral("⌥H"), QStringLiteral("H"), alt)),
        entry(t.menuArrangementCheck(), intent(BarMutationIntent::openArrangementCheck),
              t.kbd(QStringLiteral("⌥A"), QStringLiteral("A"), alt)),
        entry(t.toolsReverb(), in.openReverb, t.kbd(QStringLiteral("⌥R"), QStringLiteral("R"), alt)),
    };
}

std::vector<MenuEntry> helpMenu(const CvStrings& t, const MenuBarInputs& in) {
    return {entry(t.menuHelpOpen(), in.openHelpBrowser), entry(t.menuTutorial(), in.openTutorial)};
}

} // namespace cv
