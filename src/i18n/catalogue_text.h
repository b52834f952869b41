#pragma once
// One catalogue text in the four interface languages, and the helpers that turn it into the text
// shown: the variant of the language, and arguments filled into "{name}" places.

#include "settings/app_settings.h"

#include <QString>
#include <initializer_list>
#include <utility>

namespace cv {

// The variants in the order of AppLanguage: German, English, Spanish, Italian.
struct CatalogueText {
    const char16_t* de;
    const char16_t* en;
    const char16_t* es;
    const char16_t* it;
};

namespace catalogue {

QString pick(AppLanguage language, const CatalogueText& text);

// Replaces each "{name}" of `pattern` by its argument in one pass: an argument is inserted
// unchanged and never scanned again, so braces inside a song title stay as typed.
QString fill(const QString& pattern, std::initializer_list<std::pair<const char16_t*, QString>> arguments);

// Whole numbers as plain decimal digits.
QString number(long long value);

// The catalogue's pieces, one constant per area row (see texts/*.inc).
#define CV_TEXT(name, de, en, es, it) inline constexpr CatalogueText name{de, en, es, it};
#define CV_PIECES(name, de, en, es, it) inline constexpr CatalogueText name{de, en, es, it};
#define CV_COMPOSED(name)
#include "i18n/texts/all_texts.inc"
#undef CV_TEXT
#undef CV_PIECES
#undef CV_COMPOSED

} // namespace catalogue
} // namespace cv
