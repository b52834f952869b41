// Texts with arguments, plurals, quotation marks, key names and dates, exactly as the catalogue
// gives them in German, English, Spanish and Italian.
#include "language_examples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cv;
using cv::test::Example;
using cv::test::expectAllLanguages;

// Each entry holds a label, a function that reads one text from a catalogue, and the expected
// texts in the fixed order German, English, Spanish, Italian. The order is by position alone, so
// two swapped translations still compile and only show up as a failed comparison. An empty detail
// in saveError leaves the prefix with its colon and trailing blank, and the expected strings must
// keep that blank. The dates are chosen to show padding and order: 5 March 2031, 9:07 reads
// "05.03.2031, 09:07" in German but "2031-03-05 09:07" in English, year first and without a comma.
TEST(CatalogueExamples, SharedTextsQuotesKeysAndDates) {
    // Keys come in as German names, tonic and mode joined by a hyphen. The second argument of
    // keyNameLabel asks for international tonics: "B-Dur" becomes "Bb major" with true and "B
    // major" with false. German keeps its own mode word in both cases, in the case it was given,
    // so "es-DUR" reads "Eb-DUR" there, while the other languages match the mode regardless of
    // case and write "Eb major". The tonic is capitalised outside German even with false, as
    // "a-Moll" to "A minor" shows. A name without this shape, such as "Dorisch", comes back
    // unchanged in all four languages.
    expectAllLanguages({
        {"saveError with an empty detail keeps the blank", [](const CvStrings& s) { return s.saveError({}); },
         "Fehler beim Speichern: ", "Error while saving: ", "Error al guardar: ",
         "Errore durante il salvataggio: "},
        {"savedPrefix", [](const CvStrings& s) { return s.savedPrefix("Blue Bossa.cvt"); },
         "Gespeichert: Blue Bossa.cvt", "Saved: Blue Bossa.cvt", "Guardado: Blue Bossa.cvt",
         "Salvato: Blue Bossa.cvt"},
        {"quote", [](const CvStrings& s) { return s.quote("Song header"); }, "„Song header“", "“Song header”",
         "«Song header»", "«Song header»"},
        {"minor key, German names", [](const CvStrings& s) { return s.keyNameLabel("a-Moll", false); },
         "a-Moll", "A minor", "A menor", "A minore"},
        {"sharp key, international names",
         [](const CvStrings& s) { return s.keyNameLabel("fis-Moll", true); }, "F#-Moll", "F# minor",
         "F# menor", "F# minore"},
        {"German B is B flat internationally",
         [](const CvStrings& s) { return s.keyNameLabel("B-Dur", true); }, "Bb-Dur", "Bb major", "Bb mayor",
         "Bb maggiore"},
        {"German B kept as stored", [](const CvStrings& s) { return s.keyNameLabel("B-Dur", false); },
         "B-Dur", "B major", "B mayor", "B maggiore"},
        {"mode word in any case", [](const CvStrings& s) { return s.keyNameLabel("es-DUR", true); }, "Eb-DUR",
         "Eb major", "Eb mayor", "Eb maggiore"},
        {"a name that is not tonic-Dur/Moll",
         [](const CvStrings& s) { return s.keyNameLabel("Dorisch", true); }, "Dorisch", "Dorisch", "Dorisch",
         "Dorisch"},
        {"backup time",
         [](const CvStrings& s) { return s.sicherungZeit(QDateTime(QDate(2031, 3, 5), QTime(9, 7))); },
         "05.03.2031, 09:07", "2031-03-05 09:07", "05/03/2031, 09:07", "05/03/2031, 09:07"},
        {"backup time, late evening",
         [](const CvStrings& s) { return s.sicherungZeit(QDateTime(QDate(2026, 12, 31), QTime(23, 59))); },
         "31.12.2026, 23:59", "2026-12-31 23:59", "31/12/2026, 23:59", "31/12/2026, 23:59"},
    });
}

// Several texts here contain shortcuts, and their wording depends on the key label style in force
// when the text is read. The scoped style therefore has to stay alive until the last expectation
// of the test; in an inner block it would end early, and off macOS the remaining reads would give
// "Ctrl+Z" where "⌘Z" is expected. The table compares whole texts in four languages, the loop
// checks that related texts agree, and the last lines fix the English tooltips.
TEST(CatalogueExamples, MenuAndToolbarTexts) {
    // These examples show the macOS key labels; catalogue_key_labels_test has the other platforms'.
    const ScopedKeyLabelStyle macLabels(KeyLabelStyle::macSymbols);
    // Program numbers 3 and 127 have no name in the catalogue and give an empty string, not a
    // fallback name, while 5 gives "E-Piano 2". The drum kit sits at 128, one past the MIDI
    // program range of 0 to 127, so it can't collide with a program. printDensityTooltip takes the
    // density now in use, names it first and then the one a click leads to: expanded gives "Print
    // density: Expanded, click for Compact", and compact gives the reverse. Both directions are
    // listed because a text that always offered the same target would pass with one.
    expectAllLanguages({
        {"unknown program", [](const CvStrings& s) { return s.labelForInstrument(3); }, "", "", "", ""},
        {"unknown program at the top", [](const CvStrings& s) { return s.labelForInstrument(127); }, "", "",
         "", ""},
        {"E-Piano 2", [](const CvStrings& s) { return s.labelForInstrument(5); }, "E-Piano 2", "E-Piano 2",
         "E-Piano 2", "E-Piano 2"},
        {"drum kit", [](const CvStrings& s) { return s.labelForInstrument(128); }, "Drumkit", "Drum Kit",
         "Batería", "Batteria"},
        {"export entry", [](const CvStrings& s) { return s.fileExportMidi(); }, "MIDI (.mid)…",
         "MIDI (.mid)…", "MIDI (.mid)…", "MIDI (.mid)…"},
        {"print density tooltip names the other density",
         [](const CvStrings& s) { return s.printDensityTooltip(PrintRowDensity::expanded); },
         "Druckdichte: Erweitert, klick für Kompakt", "Print density: Expanded, click for Compact",
         "Densidad de impresión: Ampliada, clic para Compacta",
         "Densità di stampa: Ampia, clic per Compatta"},
        {"print density tooltip, compact",
         [](const CvStrings& s) { return s.printDensityTooltip(PrintRowDensity::compact); },
         "Druckdichte: Kompakt, klick für Erweitert", "Print density: Compact, click for Expanded",
         "Densidad de impresión: Compacta, clic para Ampliada",
         "Densità di stampa: Compatta, clic per Ampia"},
        {"accidental display",
         [](const CvStrings& s) {
             // accidentalModeCurrent receives a finished label, not the mode, so the caller
             // supplies the translated word. Both calls go through the same catalogue s; taking
             // the label from another one would mix languages within a sentence. In English the
             // label "Chord-based" ends up after "Current accidental display: ".
             return s.accidentalModeCurrent(
                 s.labelForAccidentalDisplayMode(AccidentalDisplayMode::chordBased));
         },
         "Aktuelle Vorzeichen-Anzeige: Akkord-basiert", "Current accidental display: Chord-based",
         "Visualización de alteraciones actual: Por acordes",
         "Visualizzazione alterazioni attuale: Per accordi"},
        {"audition is Playback everywhere",
         [](const CvStrings& s) { return s.labelForMidiInputMode(MidiInputMode::audition); }, "Playback",
         "Playback", "Playback", "Playback"},
        {"zoom tooltip", [](const CvStrings& s) { return s.tipZoom(); },
         "Zoom · ⌘0 = 100 % · ⌘1 = Seitenbreite · ⇧ + Mausrad = stufenlos",
         "Zoom · ⌘0 = 100 % · ⌘1 = fit width · ⇧ + wheel = stepless",
         "Zoom · ⌘0 = 100 % · ⌘1 = ancho de página · ⇧ + rueda = continuo",
         "Zoom · ⌘0 = 100 % · ⌘1 = larghezza pagina · ⇧ + rotellina = continuo"},
        {"change shortcuts", [](const CvStrings& s) { return s.noteChangeShortcuts(); },
         "Shortcuts ändern…  (⌘,)", "Change shortcuts…  (⌘,)", "Cambiar atajos…  (⌘,)",
         "Cambia scorciatoie…  (⌘,)"},
        {"tie shortcut", [](const CvStrings& s) { return s.noteTieShortcut(); }, "⇧ + Klick", "⇧ + click",
         "⇧ + clic", "⇧ + clic"},
    });
    // The MIDI mode tooltip names the audition mode with the same word as the mode menu.
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        // A catalogue is tied to one language, so each pass builds its own.
        const CvStrings s(language);
        // The expected word is read from the mode label instead of being written out, so renaming
        // the mode in one place without the other fails here, whatever the new word is. In English
        // the label "Playback" has to occur in "MIDI input: Off, Playback, Step-time or Record ·
        // ⌘R = Record".
        EXPECT_TRUE(s.tipMidiMode().contains(s.labelForMidiInputMode(MidiInputMode::audition)));
        // The search is case-sensitive, so the tooltip has to spell the record mode exactly as its
        // label does, capital letter included.
        EXPECT_TRUE(s.tipMidiMode().contains(s.labelForMidiInputMode(MidiInputMode::record)));
        // The program's name is not translated, so the same literal is looked for in all four
        // languages.
        EXPECT_TRUE(s.sicherungText().contains("Corvantis Pro"));
    }
    // These texts are compared whole, in English only, to fix the layout of a tooltip: the name, a
    // middle dot between blanks, then the keys.
    const CvStrings en(AppLanguage::en);
    EXPECT_EQ(en.tipUndo(), "Undo · ⌘Z");
    // Redo is undo with Shift added, and the Shift symbol stands before the Command symbol, so the
    // order of the symbols counts as part of the text.
    EXPECT_EQ(en.tipRedo(), "Redo · ⇧⌘Z");
    EXPECT_EQ(en.tipLoop(), "Loop on / armed · ⌘L");
    // Here the shortcut is followed by the mode it switches to, because the tooltip lists four
    // modes and the key belongs to just one of them.
    EXPECT_EQ(en.tipMidiMode(), "MIDI input: Off, Playback, Step-time or Record · ⌘R = Record");
}

// Counted texts have two forms: exactly 1 gives the singular without a number, "Delete bar", while
// 0 and 2 give the plural with the number, "Hide 0 bars" and "Delete 2 bars". The multi-bar rest
// text has no singular, so 1 yields "Combine 1 bars as multi-bar rest". Names are inserted as they
// are: a song called "{name} {count}" must come out with its braces, which would break if inserted
// text were searched for placeholders again. The macOS style is needed for the record hint, which
// shows ⌘R.
TEST(CatalogueExamples, SheetTextsWithNamesCountsAndBars) {
    // These examples show the macOS key labels; catalogue_key_labels_test has the other platforms'.
    const ScopedKeyLabelStyle macLabels(KeyLabelStyle::macSymbols);
    // timeSigCutLine takes the bar, the number of chords and the number of notes. A zero part is
    // left out and the comma appears only between two parts: (4, 2, 1) gives "Bar 4: 2 chords, 1
    // note", (4, 0, 1) gives "Bar 4: 1 note", and (4, 0, 0) stops after the colon and its blank.
    // Each part picks singular or plural by itself, so (12, 1, 5) reads "1 chord, 5 notes". The
    // to-coda, N.C. and double barline markers share the general "Delete marker", whereas D.S. al
    // Coda is named. Neighbouring string literals in the cut question join into one expected text.
    expectAllLanguages({
        {"quit question; German closes with a straight quote",
         [](const CvStrings& s) { return s.quitConfirmMessage("Blue Bossa"); },
         "Änderungen an „Blue Bossa\" speichern, bevor Corvantis Pro geschlossen wird?",
         "Save changes to “Blue Bossa” before Corvantis Pro closes?",
         "¿Guardar los cambios de «Blue Bossa» antes de cerrar Corvantis Pro?",
         "Salvare le modifiche a «Blue Bossa» prima di chiudere Corvantis Pro?"},
        {"a name is inserted unchanged, braces included",
         [](const CvStrings& s) { return s.tabCloseConfirmMessage("{name} {count}"); },
         "Änderungen an „{name} {count}\" speichern, bevor der Reiter geschlossen wird?",
         "Save changes to “{name} {count}” before closing the tab?",
         "¿Guardar los cambios de «{name} {count}» antes de cerrar la pestaña?",
         "Salvare le modifiche a «{name} {count}» prima di chiudere la scheda?"},
        {"preset saved", [](const CvStrings& s) { return s.presetSaved("Jazz"); },
         "Preset „Jazz\" gespeichert", "Preset “Jazz” saved", "Preset «Jazz» guardado",
         "Predefinito «Jazz» salvato"},
        {"invalid file", [](const CvStrings& s) { return s.invalidFile("no song"); },
         "Datei ungültig: no song", "Invalid file: no song", "Archivo no válido: no song",
         "File non valido: no song"},
        {"file too large", [](const CvStrings& s) { return s.fileTooLarge(64); },
         "Die Datei ist größer als 64 MB.", "The file is larger than 64 MB.",
         "El archivo ocupa más de 64 MB.", "Il file supera i 64 MB."},
        {"backup failed", [](const CvStrings& s) { return s.backupFailed("no room"); },
         "Die Sicherungskopie konnte nicht geschrieben werden: no room",
         "The backup copy could not be written: no room",
         "No se pudo escribir la copia de seguridad: no room",
         "Impossibile scrivere la copia di backup: no room"},
        {"delete one bar", [](const CvStrings& s) { return s.barOpDeleteAction(1); }, "Takt löschen",
         "Delete bar", "Eliminar compás", "Elimina battuta"},
        {"delete two bars", [](const CvStrings& s) { return s.barOpDeleteAction(2); }, "2 Takte löschen",
         "Delete 2 bars", "Eliminar 2 compases", "Elimina 2 battute"},
        {"zero counts as plural", [](const CvStrings& s) { return s.barOpHideAction(0); },
         "0 Takte ausblenden", "Hide 0 bars", "Ocultar 0 compases", "Nascondi 0 battute"},
        {"hide three bars", [](const CvStrings& s) { return s.barOpHideAction(3); }, "3 Takte ausblenden",
         "Hide 3 bars", "Ocultar 3 compases", "Nascondi 3 battute"},
        {"multi-bar rest has only the plural", [](const CvStrings& s) { return s.barOpMultiRestAction(1); },
         "1 Takte als Mehrtaktpause", "Combine 1 bars as multi-bar rest",
         "Unir 1 compases como silencio multicompás", "Unisci 1 battute come pausa multipla"},
        {"marker without a text of its own",
         [](const CvStrings& s) { return s.deleteMarker(MarkerKind::toCoda); }, "Marker löschen",
         "Delete marker", "Eliminar marcador", "Elimina marcatore"},
        {"N.C. marker", [](const CvStrings& s) { return s.deleteMarker(MarkerKind::noChord); },
         "Marker löschen", "Delete marker", "Eliminar marcador", "Elimina marcatore"},
        {"barline marker", [](const CvStrings& s) { return s.deleteMarker(MarkerKind::strichDouble); },
         "Marker löschen", "Delete marker", "Eliminar marcador", "Elimina marcatore"},
        {"D.S. al Coda", [](const CvStrings& s) { return s.deleteMarker(MarkerKind::dalSegnoCoda); },
         "D.S. al Coda löschen", "Delete D.S. al Coda", "Eliminar D.S. al Coda", "Elimina D.S. al Coda"},
        {"repeat bracket names its sign without code marks",
         [](const CvStrings& s) { return s.deleteBarline(Barline::repeatBoth); },
         "Wiederholungs-Klammer :‖: löschen", "Delete repeat bracket :‖:",
         "Eliminar corchete de repetición :‖:", "Elimina parentesi di ripetizione :‖:"},
        {"one note cut", [](const CvStrings& s) { return s.timeSigCutLine(4, 0, 1); }, "Takt 4: 1 Note",
         "Bar 4: 1 note", "Compás 4: 1 nota", "Battuta 4: 1 nota"},
        {"nothing cut ends after the colon", [](const CvStrings& s) { return s.timeSigCutLine(4, 0, 0); },
         "Takt 4: ", "Bar 4: ", "Compás 4: ", "Battuta 4: "},
        {"chords, then notes", [](const CvStrings& s) { return s.timeSigCutLine(4, 2, 1); },
         "Takt 4: 2 Akkorde, 1 Note", "Bar 4: 2 chords, 1 note", "Compás 4: 2 acordes, 1 nota",
         "Battuta 4: 2 accordi, 1 nota"},
        {"one chord, many notes", [](const CvStrings& s) { return s.timeSigCutLine(12, 1, 5); },
         "Takt 12: 1 Akkord, 5 Noten", "Bar 12: 1 chord, 5 notes", "Compás 12: 1 acorde, 5 notas",
         "Battuta 12: 1 accordo, 5 note"},
        {"more bars", [](const CvStrings& s) { return s.timeSigCutMore(6); }, "… und 6 weitere Takte",
         "… and 6 more bars", "… y 6 compases más", "… e altre 6 battute"},
        {"cut question for several bars", [](const CvStrings& s) { return s.timeSigCutBody(3); },
         "3 Takte werden kürzer, als ihr Inhalt lang ist. Beim Setzen wird gekürzt, was über das neue "
         "Taktende "
         "hinausragt:",
         "3 bars become shorter than their content. Applying will cut whatever runs past the new end of each "
         "bar:",
         "3 compases quedan más cortos que su contenido. Al aplicar se recortará lo que sobresalga:",
         "3 battute diventano più corte del loro contenuto. Applicando verrà tagliato ciò che supera la "
         "fine:"},
        {"time signature dialog title", [](const CvStrings& s) { return s.timeSigDialogTitle(9); },
         "Taktart ab Takt 9", "Time signature from bar 9", "Compás desde el compás 9",
         "Metro dalla battuta 9"},
        {"volta 2 must follow", [](const CvStrings& s) { return s.voltaV2MustFollowV1(17); },
         "Volta 2 muss direkt nach Volta 1 anfangen (Takt 17).",
         "Volta 2 must start directly after Volta 1 (bar 17).",
         "La Volta 2 debe comenzar justo después de la Volta 1 (compás 17).",
         "La Volta 2 deve iniziare subito dopo la Volta 1 (battuta 17)."},
        {"first ending passes", [](const CvStrings& s) { return s.voltaFirstEndingPassesLabel("1, 2"); },
         "1. Endung: 1, 2", "1st ending: 1, 2", "1.ª casilla: 1, 2", "1º finale: 1, 2"},
        {"repeat count", [](const CvStrings& s) { return s.repeatCountLabel(3); }, "Wiederholungen: 3",
         "Repeats: 3", "Repeticiones: 3", "Ripetizioni: 3"},
        {"PDF footer", [](const CvStrings& s) { return s.pdfFooterPageOf(2, 5); }, "Seite 2 von 5",
         "Page 2 of 5", "Página 2 de 5", "Pagina 2 di 5"},
        {"record hint is the armed status",
         [](const CvStrings& s) { return s.midiInputModeHint(MidiInputMode::record); },
         "Aufnahme aktiv – ⌘R / Esc = Aus", "Recording armed – ⌘R / Esc = off",
         "Grabación activa – ⌘R / Esc = desactivar", "Registrazione attiva – ⌘R / Esc = off"},
        {"one-bar repeat refused",
         [](const CvStrings& s) { return s.labelForBarRepeatBlock(BarRepeatBlock::inMultiRest); },
         "In einer Mehrtaktpause geht das nicht", "Not possible inside a multi-bar rest",
         "No es posible dentro de un silencio de varios compases",
         "Non è possibile dentro una pausa multipla"},
        {"multi-bar rest refused",
         [](const CvStrings& s) { return s.labelForMultiRestBlock(MultiRestBlock::volta); },
         "Über der Strecke läuft eine Endungs-Klammer.", "A volta bracket spans the range.",
         "Una casilla de repetición abarca el rango.", "Un finale alternativo copre l'intervallo."},
        {"lyrics font", [](const CvStrings& s) { return s.labelForLyricsFont(LyricsFont::handwritten); },
         "Handschrift", "Handwritten", "Manuscrita", "Corsivo"},
    });
}
