// Texts of the song dialogs, the settings window and the help system that take arguments or are
// built from other members, exactly, in German, English, Spanish and Italian.
#include "language_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace cv;
using cv::test::Example;
using cv::test::expectAllLanguages;
using cv::test::kLanguages;

// Counts need wording of their own. The verb follows the number (1 bar "is cleared", 3 bars "are
// cleared"), and harmonySkippedBars spells a single bar as a word ("Ein Takt") where
// harmonyPartChords keeps the digit ("1 Akkord"). The confidence rows fix an inclusive lower
// bound: 0.35 still reads "quite possible", 0.349 is already "a guess". NaN compares false with
// every number and has to end at "a guess" too, so a reordered comparison must not let it reach a
// surer word.
TEST(DialogTexts, HarmonyAnalysis) {
    // A row holds a name for the failure message, the call, then the German, English, Spanish and
    // Italian text in that order. Key names handed to harmonyDoubtOneTone and harmonyDisagree come
    // out as given: "C-Dur" stays "C-Dur" in the English sentence, so a caller has to translate
    // them first. In harmonyDisagree the melody's key comes before that of the chords; both are
    // strings, so the compiler accepts them swapped and only the expected text shows it.
    expectAllLanguages({
        {"what applying writes",
         [](const CvStrings& s) {
             // The sentence is built from the inside out. In English keyNameLabel turns "G-Dur"
             // into "G major", harmonyPartKey makes that "key G major", and harmonyWillWrite puts
             // the joined list between "Apply will write: " and the closing sentence about the
             // notes. The ", " between the parts comes from here, not from the catalogue, so code
             // that shows this text has to join the parts itself.
             return s.harmonyWillWrite(s.harmonyPartKey(s.keyNameLabel("G-Dur", true)) + ", " +
                                       s.harmonyPartChords(2) + ", " + s.harmonyPartCleared(1));
         },
         "Übernehmen schreibt: Tonart G-Dur, 2 Akkorde, 1 Takt wird geleert. An den Noten ändert sich "
         "nichts.",
         "Apply will write: key G major, 2 chords, 1 bar is cleared. The notes are not touched.",
         "Aplicar escribirá: tonalidad G mayor, 2 acordes, 1 compás se vacía. Las notas no se tocan.",
         "Applica scriverà: tonalità G maggiore, 2 accordi, 1 battuta viene svuotata. Le note non vengono "
         "toccate."},
        {"one chord", [](const CvStrings& s) { return s.harmonyPartChords(1); }, "1 Akkord", "1 chord",
         "1 acorde", "1 accordo"},
        {"three bars cleared", [](const CvStrings& s) { return s.harmonyPartCleared(3); },
         "3 Takte werden geleert", "3 bars are cleared", "3 compases se vacían",
         "3 battute vengono svuotate"},
        {"one bar left out", [](const CvStrings& s) { return s.harmonySkippedBars(1); },
         "Ein Takt ohne eigene Noten ist nicht dabei.", "One bar without notes of your own is not listed.",
         "Falta un compás sin notas propias.", "Manca una battuta senza note proprie."},
        {"four bars left out", [](const CvStrings& s) { return s.harmonySkippedBars(4); },
         "4 Takte ohne eigene Noten sind nicht dabei.", "4 bars without notes of your own are not listed.",
         "Faltan 4 compases sin notas propias.", "Mancano 4 battute senza note proprie."},
        {"bar", [](const CvStrings& s) { return s.harmonyBar(12); }, "Takt 12", "Bar 12", "Compás 12",
         "Battuta 12"},
        {"confidence at 0.6", [](const CvStrings& s) { return s.harmonyConfidenceWord(0.6); },
         "ziemlich sicher", "fairly sure", "bastante seguro", "abbastanza sicuro"},
        {"confidence at 0.35", [](const CvStrings& s) { return s.harmonyConfidenceWord(0.35); },
         "gut möglich", "quite possible", "muy posible", "ben possibile"},
        {"confidence just below", [](const CvStrings& s) { return s.harmonyConfidenceWord(0.349); },
         "geraten", "a guess", "una suposición", "un'ipotesi"},
        {"confidence not a number", [](const CvStrings& s) { return s.harmonyConfidenceWord(std::nan("")); },
         "geraten", "a guess", "una suposición", "un'ipotesi"},
        {"one tone apart, the tone missing",
         [](const CvStrings& s) { return s.harmonyDoubtOneTone("C-Dur", "G-Dur", ""); },
         "C-Dur und G-Dur unterscheiden sich nur in einem Ton: . Solange der nicht vorkommt, bleibt beides "
         "möglich.",
         "C-Dur and G-Dur differ in a single note: . As long as it does not appear, both remain possible.",
         "C-Dur y G-Dur se diferencian en una sola nota: . Mientras no aparezca, ambas siguen siendo "
         "posibles.",
         "C-Dur e G-Dur differiscono per una sola nota: . Finché non compare, restano possibili entrambe."},
        {"melody and chords disagree",
         [](const CvStrings& s) { return s.harmonyDisagree("A minor", "C major"); },
         "Melodie und Akkorde zeigen woandershin: die Melodie klingt nach A minor, die Akkorde nach C major. "
         "Angezeigt sind die Akkorde, sie tragen die Harmonie.",
         "Melody and chords point in different directions: the melody suggests A minor, the chords C major. "
         "Shown "
         "are the chords, they carry the harmony.",
         "La melodía y los acordes apuntan a sitios distintos: la melodía suena a A minor, los acordes a C "
         "major. "
         "Se muestran los acordes, ellos llevan la armonía.",
         "Melodia e accordi indicano cose diverse: la melodia suona come A minor, gli accordi come C major. "
         "Sono "
         "mostrati gli accordi, sono loro a reggere l'armonia."},
    });
}

// German inflects by number while the other three languages use one bracketed form:
// arrangementSummary(0, 1) gives "1 Hinweis" and (1, 2) gives "2 Hinweise", but English reads "1
// note(s)" and "2 note(s)". The number given to arrangementIssueText counts further bars beyond
// the one reported. With 0 the sentence stands alone, 1 adds "(und ein weiterer Takt)", 3 adds
// "(und 3 weitere Takte)". For codaOhneAlCoda a count of 5 leaves no trace in the text.
TEST(DialogTexts, ArrangementCheck) {
    // The texts are compared exactly, punctuation included. The coda finding closes „al Coda" with
    // a straight quote in all four languages, and the bar ranges use an en dash (3–8), not a
    // hyphen. Changing either in the catalogue means changing the rows here as well.
    expectAllLanguages({
        {"one error, two notes", [](const CvStrings& s) { return s.arrangementSummary(1, 2); },
         "1 Fehler, 2 Hinweise. Fehler heißt: die Wiedergabe tut etwas anderes, als das Blatt verspricht.",
         "1 error(s), 2 note(s). An error means playback does something other than the sheet promises.",
         "1 error(es), 2 aviso(s). Un error significa que la reproducción hace algo distinto de lo que "
         "promete la "
         "hoja.",
         "1 errore/i, 2 avviso/i. Un errore significa che la riproduzione fa altro rispetto a quanto "
         "promette il "
         "foglio."},
        {"no error, one note", [](const CvStrings& s) { return s.arrangementSummary(0, 1); },
         "0 Fehler, 1 Hinweis. Fehler heißt: die Wiedergabe tut etwas anderes, als das Blatt verspricht.",
         "0 error(s), 1 note(s). An error means playback does something other than the sheet promises.",
         "0 error(es), 1 aviso(s). Un error significa que la reproducción hace algo distinto de lo que "
         "promete la "
         "hoja.",
         "0 errore/i, 1 avviso/i. Un errore significa che la riproduzione fa altro rispetto a quanto "
         "promette il "
         "foglio."},
        {"a bar that never sounds",
         [](const CvStrings& s) { return s.arrangementIssueText(ArrangementIssueKind::taktKlingtNie, 0); },
         "Dieser Takt klingt in keinem Durchlauf.", "This bar never sounds in any pass.",
         "Este compás no suena en ninguna pasada.", "Questa battuta non suona in nessun passaggio."},
        {"and one more",
         [](const CvStrings& s) { return s.arrangementIssueText(ArrangementIssueKind::taktKlingtNie, 1); },
         "Dieser Takt klingt in keinem Durchlauf (und ein weiterer Takt).",
         "This bar never sounds in any pass (and 1 more).",
         "Este compás no suena en ninguna pasada (y 1 más).",
         "Questa battuta non suona in nessun passaggio (e altre 1)."},
        {"and three more",
         [](const CvStrings& s) { return s.arrangementIssueText(ArrangementIssueKind::taktKlingtNie, 3); },
         "Dieser Takt klingt in keinem Durchlauf (und 3 weitere Takte).",
         "This bar never sounds in any pass (and 3 more).",
         "Este compás no suena en ninguna pasada (y 3 más).",
         "Questa battuta non suona in nessun passaggio (e altre 3)."},
        {"other findings ignore the count",
         [](const CvStrings& s) { return s.arrangementIssueText(ArrangementIssueKind::codaOhneAlCoda, 5); },
         "Ein Coda-Zeichen steht da, aber kein „al Coda\" führt dorthin.",
         "A coda sign is set, but no „al Coda\" leads to it.",
         "Hay un signo de coda, pero ningún „al Coda\" conduce a él.",
         "C'è un segno di coda, ma nessun „al Coda\" vi conduce."},
        {"range of bars", [](const CvStrings& s) { return s.arrangementBarsRange(3, 8); }, "Takt 3–8",
         "bars 3–8", "compases 3–8", "battute 3–8"},
        {"skipped bars", [](const CvStrings& s) { return s.arrangementSkippedBars(9, 12); },
         "weiter ohne Takt 9–12", "on without bars 9–12", "sigue sin los compases 9–12",
         "prosegue senza le battute 9–12"},
        {"skipped bar", [](const CvStrings& s) { return s.arrangementSkippedBar(9); }, "weiter ohne Takt 9",
         "on without bar 9", "sigue sin el compás 9", "prosegue senza la battuta 9"},
        {"all good", [](const CvStrings& s) { return s.arrangementAllGood(48); },
         "Nichts zu beanstanden. Der Song läuft über 48 Takte, Wiederholungen mitgezählt.",
         "Nothing to report. The song runs for 48 bars, repeats included.",
         "Nada que objetar. La canción dura 48 compases, repeticiones incluidas.",
         "Nulla da segnalare. Il brano dura 48 battute, ripetizioni incluse."},
    });
}

// The label style object lives until the closing brace of the test, so it also covers the English
// checks after the table. Those are the ones that need it: the museScore summary and the keyboard
// layout hint contain ⌘, while no text in the table does.
TEST(DialogTexts, SettingsWindow) {
    // These examples show the macOS key labels; catalogue_key_labels_test has the other platforms'.
    const ScopedKeyLabelStyle macLabels(KeyLabelStyle::macSymbols);
    // Zero minutes is not a count but the switched-off state, so it reads "Off" and not "0
    // minutes"; 1 takes the singular and 10 the plural. An empty device name leaves the label with
    // its colon and trailing space, and that space is part of the comparison.
    expectAllLanguages({
        {"backup off", [](const CvStrings& s) { return s.settingsZwischenspeichernMinuten(0); }, "Aus", "Off",
         "Desactivado", "Disattivato"},
        {"one minute", [](const CvStrings& s) { return s.settingsZwischenspeichernMinuten(1); }, "1 Minute",
         "1 minute", "1 minuto", "1 minuto"},
        {"ten minutes", [](const CvStrings& s) { return s.settingsZwischenspeichernMinuten(10); },
         "10 Minuten", "10 minutes", "10 minutos", "10 minuti"},
        {"connected device without a name",
         [](const CvStrings& s) { return s.settingsMidiStatusConnected({}); },
         "Verbunden: ", "Connected: ", "Conectado: ", "Connesso: "},
        {"scheme", [](const CvStrings& s) { return s.labelForScheme(CvSchemeName::dunkelRuhig); },
         "Dunkel ruhig", "Dark, even", "Oscuro uniforme", "Scuro uniforme"},
        {"chord colour",
         [](const CvStrings& s) { return s.labelForChordColorPreset(ChordColorPreset::warmSand); },
         "Warm-Sand", "Warm sand", "Arena cálida", "Sabbia calda"},
        {"note style", [](const CvStrings& s) { return s.labelForNoteStyle(NoteStyle::petaluma); },
         "Petaluma (SMuFL, handschriftlich)", "Petaluma (SMuFL, handwritten)", "Petaluma (SMuFL, manuscrito)",
         "Petaluma (SMuFL, manoscritto)"},
        {"voicing", [](const CvStrings& s) { return s.labelForChordVoicing(ChordVoicingStyle::rich); },
         "Voice-Leading + Farbe", "Voice leading + color", "Conducción de voces + color",
         "Condotta delle voci + colore"},
        {"half-diminished spelled out",
         [](const CvStrings& s) {
             // Only the words before the bracket are translated; the chord symbols inside it, with
             // the ♭ sign, are the same in all four languages.
             return s.labelForHalfDiminishedStyle(HalfDiminishedStyle::minorSevenFlatFive);
         },
         "Ausgeschrieben (m7♭5 / dim)", "Spelled out (m7♭5 / dim)", "Escrito (m7♭5 / dim)",
         "Per esteso (m7♭5 / dim)"},
        {"scheme summary",
         [](const CvStrings& s) { return s.noteInputSchemeSummary(NoteInputScheme::corvantis); },
         "Ganze 1 · Halbe 2 · Viertel 4 · Achtel 8 · Sechzehntel 6 · Triole 3 · Punkt . · Raster Shift+Dauer",
         "Whole 1 · Half 2 · Quarter 4 · Eighth 8 · Sixteenth 6 · Triplet 3 · Dot . · Grid Shift+duration",
         "Redonda 1 · Blanca 2 · Negra 4 · Corchea 8 · Semicorchea 6 · Tresillo 3 · Puntillo . · Rejilla "
         "Shift+duración",
         "Semibreve 1 · Minima 2 · Semiminima 4 · Croma 8 · Semicroma 6 · Terzina 3 · Punto . · Griglia "
         "Shift+durata"},
    });
    // English alone is enough for the two other input schemes: the corvantis row above already
    // holds the note names in four languages, and what differs here is the keys.
    const CvStrings en(AppLanguage::en);
    // The digits fall from 7 for a whole note to 3 for a sixteenth. As 3 is taken by the
    // sixteenth, the triplet needs the modifier, ⌘3, whereas corvantis has its sixteenth on 6 and
    // uses a plain 3 for the triplet.
    EXPECT_EQ(
        en.noteInputSchemeSummary(NoteInputScheme::museScore),
        "Whole 7 · Half 6 · Quarter 5 · Eighth 4 · Sixteenth 3 · Triplet ⌘3 · Dot . · Grid Shift+duration");
    // Each duration sits one digit higher than in the museScore scheme, from whole 8 down to
    // sixteenth 4, and the triplet is a plain semicolon without a modifier.
    EXPECT_EQ(
        en.noteInputSchemeSummary(NoteInputScheme::dorico),
        "Whole 8 · Half 7 · Quarter 6 · Eighth 5 · Sixteenth 4 · Triplet ; · Dot . · Grid Shift+duration");
    EXPECT_EQ(en.settingsKeyboardLayoutHint(),
              "For keyboard shortcuts (e.g. zoom ⌘ +/−). Independent of language.");
    // This hint writes out "Shift" even while the macOS symbols are in force, unlike
    // scBarMarkClickKey in the tutorial test, which shows ⇧.
    EXPECT_EQ(
        CvStrings(AppLanguage::de).settingsInvertZoomHint(),
        "Standardmäßig zoomt Shift + Wisch nach oben (oder Mausrad nach vorne) hinein. Wenn aktiviert, kehrt "
        "sich die Richtung um.");
    // The folder name must stay untranslated in every language of the list. Only its presence is
    // checked, so the wording around it can change without touching this test.
    for (AppLanguage language : kLanguages) {
        const CvStrings s(language);
        EXPECT_TRUE(s.settingsPresetsFolderNone().contains("Corvantis Projects"));
        EXPECT_TRUE(s.settingsPresetsFolderHint().contains("Corvantis Projects"));
    }
}

// The tour quotes interface names inside running text, and the expectations spell those names out
// as literals. Renaming an entry therefore has to be followed up here in more than one place:
// "Song-Header", for instance, is expected both as a step title and at the start of the tools
// text.
TEST(DialogTexts, TutorialNamesEntriesAsTheyAppear) {
    // These examples show the macOS key labels; catalogue_key_labels_test has the other platforms'.
    const ScopedKeyLabelStyle macLabels(KeyLabelStyle::macSymbols);
    // Names are not translated uniformly, so a title cannot be derived from its neighbour. "Loop"
    // becomes "Bucle" in Spanish but stays in German and Italian, "Arr." is the same in all four,
    // and "Chord audio" shrinks to "Acordes" and "Accordi". In the last row only the word for the
    // click varies; the ⇧ ⌘ before it depends on the label style set above.
    expectAllLanguages({
        {"PDF step title", [](const CvStrings& s) { return s.tutPdfTitle(); }, "Kompakt, PDF", "Compact, PDF",
         "Compacta, PDF", "Compatta, PDF"},
        {"transport step title", [](const CvStrings& s) { return s.tutTransportTitle(); },
         "Transport, Loop, Arr.", "Transport, Loop, Arr.", "Transporte, Bucle, Arr.",
         "Trasporto, Loop, Arr."},
        {"MIDI step title", [](const CvStrings& s) { return s.tutMidiTitle(); },
         "MIDI-Eingabe, Instrument, Akkord-Audio", "MIDI Input, Instrument, Chord audio",
         "Entrada MIDI, Instrumento, Acordes", "Ingresso MIDI, Strumento, Accordi"},
        {"header step title", [](const CvStrings& s) { return s.tutHeaderTitle(); }, "Song-Header",
         "Song header", "Encabezado de la canción", "Intestazione del brano"},
        {"bar selection key", [](const CvStrings& s) { return s.scBarMarkClickKey(); }, "⇧ ⌘ Klick",
         "⇧ ⌘ click", "⇧ ⌘ clic", "⇧ ⌘ clic"},
    });
    const CvStrings de(AppLanguage::de), en(AppLanguage::en), es(AppLanguage::es), it(AppLanguage::it);
    // Each language has its own quotation marks: „…“ in German, «…» in Spanish and Italian, “…” in
    // English. The space after the closing mark belongs to the expected start, so the quoted name
    // has to end exactly there and be followed by more text.
    EXPECT_TRUE(de.tutMenuToolsBody().startsWith("„Song-Header“ "));
    EXPECT_TRUE(es.tutMenuToolsBody().startsWith("«Encabezado de la canción» "));
    EXPECT_TRUE(it.tutMenuToolsBody().startsWith("«Intestazione del brano» "));
    // The English bodies are compared whole, which also fixes their layout: paragraphs are
    // separated by one blank line ("\n\n") and no newline follows the last. The adjacent literals
    // join without a gap, so a space at a break has to stand inside one of the pieces.
    EXPECT_EQ(
        en.tutMenuToolsBody(),
        "“Song header” opens the song's header data.\n\n“Harmonic analysis” suggests key and chords from "
        "your "
        "own notes.\n\n“Check arrangement” shows how the song actually runs with all jump marks and reports "
        "what doesn't fit.\n\n“Reverb” sets the room reverb.");
    // The quoted names are the ones from the English transport title, and the full stop of “Arr.”
    // belongs to the name, inside the marks.
    EXPECT_EQ(en.tutTransportBody(),
              "Start and stop playback here.\n\n“Loop” plays the selected bars in a loop.\n\nWith “Arr.” "
              "active, the "
              "song plays with all repeats, volta brackets and jump marks; when inactive, they are skipped.");
    EXPECT_EQ(
        en.tutMenuTransposeBody(),
        "At the top, the stepper shifts chords and your own notes by semitones.\n\nBelow it, your own notes "
        "move by an octave.\n\n“Instrument part” states which instrument the sheet is written for (B♭, E♭, "
        "F, "
        "A).\n\n“Transpose + save as” stores the part as a file of its own.");
    EXPECT_EQ(en.tutPdfBody(),
              "The way to the printout.\n\n“Compact” or “Expanded” sets how densely the lines are spaced; "
              "“Expanded” leaves room for handwritten notes.\n\nThe preview shows the sheet as printed, and "
              "movable "
              "elements can still be adjusted there.\n\nThen export as PDF.");
    // Only the closing paragraph is held, so the welcome text before it can be reworded. The
    // leading blank line in the expected ending makes sure that the hint about the keys remains a
    // paragraph of its own.
    EXPECT_TRUE(en.tutWelcomeBody().endsWith("\n\nUse “Next” or the arrow key to continue; Esc ends the tour "
                                             "at any time. You can find it again under "
                                             "Help > Tutorial."));
    // The remaining checks look for a name with its quotation marks anywhere in the text. They
    // catch a wrong name or the marks of another language, but leave the translated sentences
    // free.
    EXPECT_TRUE(de.tutWelcomeBody().contains("„Weiter“"));
    EXPECT_TRUE(it.tutTransportBody().contains("«Loop»"));
    EXPECT_TRUE(it.tutMenuTransposeBody().contains("«Trasponi + salva con nome»"));
}
