// Walks every member of the catalogue in all four languages.
#include "catalogue_walk.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <set>
#include <utility>

using namespace cv;
using cv::testing::everyCatalogueMember;

namespace {

// English is left out because these languages are compared with it; in that comparison it would
// always equal itself.
constexpr AppLanguage kOthers[] = {AppLanguage::de, AppLanguage::es, AppLanguage::it};

// Texts that really read the same as the English in that language: product and format names,
// modifier words, loanwords musicians of that language use, and words both languages share (with
// the key labels off macOS, where German names the modifiers in words of its own).
// Each entry was reviewed; the walk also fails when an entry here no longer matches the English.
const std::set<std::pair<std::string, AppLanguage>>& sameAsEnglish() {
    using L = AppLanguage;
    // clang-format off
    static const std::set<std::pair<std::string, AppLanguage>> list = {
        // menus
        {"menuFile", L::it},
        {"filePresets", L::de}, {"filePresets", L::es},
        {"fileExport", L::de},
        {"fileImport", L::de},
        {"fileExportPdf", L::de}, {"fileExportPdf", L::es}, {"fileExportPdf", L::it},
        {"fileExportMusicXml", L::de}, {"fileExportMusicXml", L::es}, {"fileExportMusicXml", L::it},
        {"fileExportAudio", L::de}, {"fileExportAudio", L::es}, {"fileExportAudio", L::it},
        {"fileExportMidi", L::de}, {"fileExportMidi", L::es}, {"fileExportMidi", L::it},
        {"fileShortcuts", L::de},
        {"menuTools", L::de},
        {"menuTransposition", L::de},
        {"menuTutorial", L::de}, {"menuTutorial", L::es}, {"menuTutorial", L::it},
        {"toolsReverb", L::de}, {"toolsReverb", L::es},
        {"labelForInstrument(4)", L::de}, {"labelForInstrument(4)", L::es}, {"labelForInstrument(4)", L::it},
        {"labelForInstrument(5)", L::de}, {"labelForInstrument(5)", L::es}, {"labelForInstrument(5)", L::it},
        // toolbars
        {"topGroupUndoRedo", L::de},
        {"topGroupZoom", L::de}, {"topGroupZoom", L::es}, {"topGroupZoom", L::it},
        {"topGroupInstrument", L::de},
        {"topGroupRepeatPlay", L::de}, {"topGroupRepeatPlay", L::es}, {"topGroupRepeatPlay", L::it},
        {"topGroupLoop", L::de}, {"topGroupLoop", L::it},
        {"topGroupPlayback", L::de},
        {"topAudioToggle", L::de}, {"topAudioToggle", L::es}, {"topAudioToggle", L::it},
        {"tipTempo", L::de}, {"tipTempo", L::es}, {"tipTempo", L::it},
        {"stLyrics", L::de}, {"stLyrics", L::it},
        {"stText", L::de},
        {"notenPopupColumnNote", L::de},
        {"labelForMidiInputMode(audition)", L::de}, {"labelForMidiInputMode(audition)", L::es}, {"labelForMidiInputMode(audition)", L::it},
        // sheet
        {"dialogOkEnterHint", L::de}, {"dialogOkEnterHint", L::es}, {"dialogOkEnterHint", L::it},
        {"labelForLyricsFont(sans)", L::de}, {"labelForLyricsFont(sans)", L::es}, {"labelForLyricsFont(sans)", L::it},
        // song dialogs
        {"headerFeel", L::de}, {"headerFeel", L::es}, {"headerFeel", L::it},
        {"arrangementLinkDaCapo", L::es}, {"arrangementLinkDaCapo", L::it},
        {"arrangementLinkDalSegno", L::es}, {"arrangementLinkDalSegno", L::it},
        {"reverbTitle", L::de}, {"reverbTitle", L::es},
        {"reverbMix", L::de}, {"reverbMix", L::it},
        // settings window
        {"settingsTabGeneral", L::es},
        {"settingsTabAudio", L::de}, {"settingsTabAudio", L::es}, {"settingsTabAudio", L::it},
        {"settingsPrintVariantFormal", L::de}, {"settingsPrintVariantFormal", L::es},
        {"chordTypesRootDash", L::de}, {"chordTypesRootDash", L::es}, {"chordTypesRootDash", L::it},
        {"chordTypesAug7", L::de}, {"chordTypesAug7", L::es}, {"chordTypesAug7", L::it},
        {"labelForNoteStyle(bravura)", L::de}, {"labelForNoteStyle(bravura)", L::es}, {"labelForNoteStyle(bravura)", L::it},
        {"labelForNoteStyle(sebastian)", L::de}, {"labelForNoteStyle(sebastian)", L::es}, {"labelForNoteStyle(sebastian)", L::it},
        {"labelForHalfDiminishedStyle(symbol)", L::de},
        // help
        {"tutTransportTitle", L::de},
        {"cmdPrefix", L::es}, {"cmdPrefix", L::it},
        {"shiftPrefix", L::es}, {"shiftPrefix", L::it},
    };
    // clang-format on
    return list;
}

} // namespace

// Each member is read in two rounds. The first checks the form of the text in all four languages,
// the second compares the three others with the English. A final loop then checks the exception
// list itself, so the list and the catalogue cannot drift apart unnoticed.
TEST(CatalogueWalk, EveryMemberIsTranslatedInEveryLanguage) {
    // Stays in force for the whole test. Entries such as "cmdPrefix" for Spanish and Italian
    // compare the names of modifier keys, so the result must not depend on the platform the test
    // runs on.
    const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    // Finds an argument that was never filled in, such as "{count}". Empty braces or braces around
    // a phrase with spaces do not match, so ordinary punctuation is not reported.
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9]+\\}"));
    // Collects the exceptions that were really met during the walk, for the check at the end.
    std::set<std::pair<std::string, AppLanguage>> usedExceptions;
    for (const auto& member : everyCatalogueMember()) {
        // The reference for the second round, read once per member because it does not change with
        // the language compared.
        const QString english = member.read(CvStrings(AppLanguage::en));
        // English takes part here, as an empty text or a leftover placeholder is just as wrong in
        // it.
        for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
            const QString text = member.read(CvStrings(language));
            SCOPED_TRACE(member.name + " / " + enumName(language).toStdString() + ": " + text.toStdString());
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_FALSE(placeholder.match(text).hasMatch());
            // Backticks mark code in the texts' sources; a reader never sees them.
            EXPECT_FALSE(text.contains(u'`'));
            // Reads again from a newly built catalogue. A text that depends on the clock, a
            // counter or something the first read left behind would differ here.
            EXPECT_EQ(text.toStdString(), member.read(CvStrings(language)).toStdString())
                << "a second read differs";
        }
        for (AppLanguage language : kOthers) {
            const QString text = member.read(CvStrings(language));
            const auto key = std::make_pair(member.name, language);
            SCOPED_TRACE(member.name + " / " + enumName(language).toStdString() + ": " + text.toStdString());
            // The list works both ways: {"labelForInstrument(4)", de} has to equal the English,
            // and a pair that is not listed has to differ from it. A text that later gets its own
            // translation therefore fails until its entry is removed.
            if (sameAsEnglish().contains(key)) {
                // Recorded before the comparison, so a listed text that differs fails with that
                // reason and is not reported a second time as a missing member.
                usedExceptions.insert(key);
                EXPECT_EQ(text.toStdString(), english.toStdString())
                    << "listed as the same as the English, but differs";
            } else {
                EXPECT_NE(text.toStdString(), english.toStdString())
                    << "reads like the English: translate it or review it into the list";
            }
        }
    }
    // A misspelt name or a sample that is no longer walked never reaches the lookup above, so its
    // entry would go unnoticed without this loop.
    for (const auto& key : sameAsEnglish()) {
        EXPECT_TRUE(usedExceptions.contains(key)) << "no such member: " << key.first;
    }
}

// Two members with one name would share an entry in sameAsEnglish, and a failure could not tell
// them apart. insert returns false in second for a name already seen. The texts themselves are not
// read here.
TEST(CatalogueWalk, MemberNamesAreUnique) {
    std::set<std::string> seen;
    for (const auto& member : everyCatalogueMember()) {
        EXPECT_TRUE(seen.insert(member.name).second) << member.name;
    }
}
