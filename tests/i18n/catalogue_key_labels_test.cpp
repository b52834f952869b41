// Shortcut labels as each platform writes them: the macOS key symbols there, elsewhere the modifier
// words of the language ("Strg+Umschalt+Z"), in every text of the catalogue that shows a key.
#include "catalogue_walk.h"
#include "language_examples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cv;
using cv::test::kLanguages;
using cv::testing::everyCatalogueMember;

namespace {

// Looks for the Command, Option, Shift and Control symbols by code point and stops at the first
// hit. Words such as "Esc" or "Tab" don't count, since they are written the same way in both
// styles.
bool hasMacKeySymbol(const QString& text) {
    for (QChar symbol : {QChar(0x2318), QChar(0x2325), QChar(0x21E7), QChar(0x2303)}) // ⌘ ⌥ ⇧ ⌃
        if (text.contains(symbol)) return true;
    return false;
}

// One shortcut in both styles: mac is the complete label and is expected back unchanged, while
// other is the bare key to which the modifier words are added. An empty modifiers value already
// means the command key, so "Z" with {} gives "Ctrl+Z", and a label without it has to set cmd to
// false.
struct Label {
    QString mac;
    QString other;
    KbdModifiers modifiers;
    const char* de;
    const char* en; // Spanish and Italian write the modifiers as English does
};

} // namespace

// The words come out in the order Ctrl, Alt, Shift, whatever the order of the symbols: "⇧⌥⌘X"
// becomes "Ctrl+Alt+Shift+X". The key itself may differ between the styles, as with "⌘Q" and
// "Alt+F4". An empty key leaves the bare prefix "Ctrl+", plus sign included.
TEST(KeyLabels, KbdComposesTheLabelFromTheModifierWordsOffMacOs) {
    const Label labels[] = {
        {"⌘Z", "Z", {}, "Strg+Z", "Ctrl+Z"},
        {"⇧⌘Z", "Z", {.shift = true}, "Strg+Umschalt+Z", "Ctrl+Shift+Z"},
        {"⌥S", "S", {.cmd = false, .alt = true}, "Alt+S", "Alt+S"},
        {"⌘Q", "F4", {.cmd = false, .alt = true}, "Alt+F4", "Alt+F4"},
        {"⌃ Tab", "Tab", {}, "Strg+Tab", "Ctrl+Tab"},
        {"⇧ ⌃ Tab", "Tab", {.shift = true}, "Strg+Umschalt+Tab", "Ctrl+Shift+Tab"},
        {"⇧⌥⌘X", "X", {.shift = true, .alt = true}, "Strg+Alt+Umschalt+X", "Ctrl+Alt+Shift+X"},
        {"⇧ + click", "click", {.cmd = false, .shift = true}, "Umschalt+click", "Shift+click"},
        {"Esc", "Esc", {.cmd = false}, "Esc", "Esc"},
        {"⌘", "", {}, "Strg+", "Ctrl+"},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.mac.toStdString());
        {
            // The inner block ends this style before the macOS one is set for the second half of
            // the pass.
            const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
            EXPECT_EQ(CvStrings(AppLanguage::de).kbd(l.mac, l.other, l.modifiers).toStdString(), l.de);
            for (AppLanguage language : {AppLanguage::en, AppLanguage::es, AppLanguage::it})
                EXPECT_EQ(CvStrings(language).kbd(l.mac, l.other, l.modifiers).toStdString(), l.en);
        }
        const ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
        for (AppLanguage language : kLanguages)
            EXPECT_EQ(CvStrings(language).kbd(l.mac, l.other, l.modifiers), l.mac);
    }
}

// Checks the default first, without a scoped style, because a style set earlier would hide what
// the platform chooses. The nested scopes then show that the innermost one counts and that its end
// restores the style around it, not the platform's default.
TEST(KeyLabels, ThisPlatformWritesItsOwnLabels) {
#ifdef Q_OS_MACOS
    EXPECT_EQ(keyLabelStyle(), KeyLabelStyle::macSymbols);
#else
    EXPECT_EQ(keyLabelStyle(), KeyLabelStyle::modifierWords);
    EXPECT_EQ(CvStrings(AppLanguage::en).tipRedo(), "Redo · Ctrl+Shift+Z");
#endif
    {
        const ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
        EXPECT_EQ(keyLabelStyle(), KeyLabelStyle::macSymbols);
        {
            const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
            EXPECT_EQ(keyLabelStyle(), KeyLabelStyle::modifierWords);
        }
        EXPECT_EQ(keyLabelStyle(), KeyLabelStyle::macSymbols) << "the outer choice comes back";
    }
}

// Spanish and Italian keep the English modifier words but translate the rest, so the tie shortcut
// reads "Shift+clic". Long texts are cut down to the part that names the key, which leaves their
// other wording free to change.
TEST(KeyLabels, TextsThatShowAShortcutNameTheKeysThatWorkOffMacOs) {
    const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    struct Example {
        const char* what;
        std::function<QString(const CvStrings&)> read;
        const char* de;
        const char* en;
        const char* es;
        const char* it;
    };
    const Example examples[] = {
        {"redo tooltip", [](const CvStrings& s) { return s.tipRedo(); }, "Wiederherstellen · Strg+Umschalt+Z",
         "Redo · Ctrl+Shift+Z", "Rehacer · Ctrl+Shift+Z", "Ripristina · Ctrl+Shift+Z"},
        {"zoom tooltip", [](const CvStrings& s) { return s.tipZoom(); },
         "Zoom · Strg+0 = 100 % · Strg+1 = Seitenbreite · Umschalt+Mausrad = stufenlos",
         "Zoom · Ctrl+0 = 100 % · Ctrl+1 = fit width · Shift+wheel = stepless",
         "Zoom · Ctrl+0 = 100 % · Ctrl+1 = ancho de página · Shift+rueda = continuo",
         "Zoom · Ctrl+0 = 100 % · Ctrl+1 = larghezza pagina · Shift+rotellina = continuo"},
        {"tie shortcut", [](const CvStrings& s) { return s.noteTieShortcut(); }, "Umschalt+Klick",
         "Shift+click", "Shift+clic", "Shift+clic"},
        {"bar selection key", [](const CvStrings& s) { return s.scBarMarkClickKey(); }, "Strg+Umschalt+Klick",
         "Ctrl+Shift+click", "Ctrl+Shift+clic", "Ctrl+Shift+clic"},
        {"record armed", [](const CvStrings& s) { return s.midiRecordArmedStatus(); },
         "Aufnahme aktiv – Strg+R / Esc = Aus", "Recording armed – Ctrl+R / Esc = off",
         "Grabación activa – Ctrl+R / Esc = desactivar", "Registrazione attiva – Ctrl+R / Esc = off"},
        {"shortcut list prefixes",
         [](const CvStrings& s) { return s.cmdPrefix() + u'3' + u' ' + s.shiftPrefix() + u'1'; },
         "Strg+3 Umschalt+1", "Ctrl+3 Shift+1", "Ctrl+3 Shift+1", "Ctrl+3 Shift+1"},
        {"scheme summary's triplet",
         [](const CvStrings& s) {
             // Sections count from zero, so 5, 5 picks the sixth part between the middle dots, the
             // triplet. Adding or moving a part before it in the summary shifts this index.
             return s.noteInputSchemeSummary(NoteInputScheme::museScore).section(QStringLiteral(" · "), 5, 5);
         },
         "Triole Strg+3", "Triplet Ctrl+3", "Tresillo Ctrl+3", "Terzina Ctrl+3"},
        {"own notes help names the Alt key",
         [](const CvStrings& s) { return s.manualNotesHelpDialogBody().section(u' ', -4); },
         "mit gedrückter Alt-Taste anklickst.", "holding the Alt key.", "pulsada la tecla Alt.",
         "premuto il tasto Alt."},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(e.read(CvStrings(AppLanguage::de)).toStdString(), e.de);
        EXPECT_EQ(e.read(CvStrings(AppLanguage::en)).toStdString(), e.en);
        EXPECT_EQ(e.read(CvStrings(AppLanguage::es)).toStdString(), e.es);
        EXPECT_EQ(e.read(CvStrings(AppLanguage::it)).toStdString(), e.it);
    }
    // Declared while the modifier words are still in force, this style takes over for the
    // remaining lines of the test.
    const ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
    // A negative start counts from the end, so -4 keeps the last four words. The Option key has
    // its own name here, "Wahltaste (⌥)", so the sentence changes by more than a symbol.
    EXPECT_EQ(CvStrings(AppLanguage::de).manualNotesHelpDialogBody().section(u' ', -4).toStdString(),
              "gedrückter Wahltaste (⌥) anklickst.");
    // English needs five words to include "holding", since "Option key (⌥)." takes three where
    // "Alt key." takes two.
    EXPECT_EQ(CvStrings(AppLanguage::en).manualNotesHelpDialogBody().section(u' ', -5).toStdString(),
              "holding the Option key (⌥).");
    // The macOS prefixes carry no plus sign or blank, so joined they give just the two symbols.
    EXPECT_EQ(CvStrings(AppLanguage::en).cmdPrefix() + CvStrings(AppLanguage::en).shiftPrefix(), "⌘⇧");
}

// Off macOS no text of the catalogue, in any language, shows a key symbol that the keyboard lacks.
TEST(KeyLabels, NoTextOffMacOsCarriesAMacKeySymbol) {
    // The absence check alone would also pass if the walk returned nothing or only texts without
    // shortcuts. Two counters guard against that: one needs at least one "Ctrl+" or "Strg+" text
    // in this style, the other at least one symbol once the macOS style is set.
    const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    int withModifierWords = 0;
    for (const auto& member : everyCatalogueMember()) {
        for (AppLanguage language : kLanguages) {
            const QString text = member.read(CvStrings(language));
            // The message names the member and the language, because a failure inside the two
            // loops would otherwise not tell which text it was.
            EXPECT_FALSE(hasMacKeySymbol(text))
                << member.name << " / " << enumName(language).toStdString() << ": " << text.toStdString();
            if (text.contains(QStringLiteral("Ctrl+")) || text.contains(QStringLiteral("Strg+")))
                ++withModifierWords;
        }
    }
    // The walk reaches the composed labels, not only plain texts.
    EXPECT_GT(withModifierWords, 0);
    const ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
    int withSymbols = 0;
    for (const auto& member : everyCatalogueMember())
        if (hasMacKeySymbol(member.read(CvStrings(AppLanguage::en)))) ++withSymbols;
    EXPECT_GT(withSymbols, 0) << "on macOS the same texts show the symbols";
}
