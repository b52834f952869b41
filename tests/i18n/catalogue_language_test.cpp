// The catalogue follows the language setting: each read answers in the language in force.
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <gtest/gtest.h>

using namespace cv;

// The view's build function hands itself to CvStrings::of, so a language change runs it again and
// appends another title. Comparing the whole list also proves that one change causes exactly one
// rebuild. build and titles are captured by reference and must stay alive while the controller can
// still trigger a rebuild.
TEST(CatalogueLanguage, TheNextReadAfterALanguageChangeAnswersInTheNewLanguage) {
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    AppSettingsScope scope(controller);

    QObject view;
    QStringList titles;
    std::function<void()> build = [&] { titles << CvStrings::of(scope, &view, build).fileOpen(); };
    build();
    const CvStrings before = CvStrings::of(scope);

    controller.setLanguage(AppLanguage::it);
    EXPECT_EQ(titles, (QStringList{"Öffnen…", "Apri…"})) << "the view was rebuilt with the new language";
    EXPECT_EQ(CvStrings::of(scope).fileOpen(), "Apri…");
    EXPECT_EQ(CvStrings::of(scope).barOpDeleteAction(2), "Elimina 2 battute");
    EXPECT_EQ(before.fileOpen(), "Öffnen…") << "a catalogue keeps the language it was made with";

    // Answering the language prompt also sets the language, so it has to rebuild the view just as
    // setLanguage does.
    controller.markLanguagePrompted(AppLanguage::es);
    EXPECT_EQ(titles.last(), "Abrir…");
    EXPECT_EQ(CvStrings::of(scope).pdfFooterPageOf(1, 1), "Página 1 de 1");
}

// Separately made catalogues compare equal when their language matches.
TEST(CatalogueLanguage, CataloguesOfOneLanguageAreEqual) {
    EXPECT_EQ(CvStrings(AppLanguage::es), CvStrings(AppLanguage::es));
    EXPECT_NE(CvStrings(AppLanguage::es), CvStrings(AppLanguage::it));
    EXPECT_EQ(CvStrings(AppLanguage::de).language(), AppLanguage::de);
}
