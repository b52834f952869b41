/*
 * Turns catalogue entries into the text shown in one interface language. A CvStrings keeps the
 * language it was made with: its accessors pick that variant, and texts with arguments run the
 * picked pattern through catalogue::fill. The text list is included once to define the plain
 * accessors and once to build the property table, so both follow the same entries. Text that must
 * follow a later language change goes through live(), which reads the settings at each call.
 */
#include "i18n/cv_strings.h"

#include "model/key_names.h"
#include "settings/app_settings_scope.h"

#include <QPointer>
#include <array>
#include <memory>

namespace cv {

namespace catalogue {

QString pick(AppLanguage language, const CatalogueText& text) {
    switch (language) {
    case AppLanguage::de:
        return QString::fromUtf16(text.de);
    case AppLanguage::en:
        return QString::fromUtf16(text.en);
    case AppLanguage::es:
        return QString::fromUtf16(text.es);
    case AppLanguage::it:
        return QString::fromUtf16(text.it);
    }
    // A value outside the cases above, such as one cast from an integer, gets English.
    return QString::fromUtf16(text.en);
}

QString fill(const QString& pattern, std::initializer_list<std::pair<const char16_t*, QString>> arguments) {
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == u'{') {
            const qsizetype close = pattern.indexOf(u'}', i + 1);
            // Without a closing brace indexOf gives -1, and the opening brace is copied as plain
            // text.
            if (close > i) {
                const QStringView name = QStringView(pattern).mid(i + 1, close - i - 1);
                const auto arg = std::find_if(arguments.begin(), arguments.end(),
                                              [&](const auto& a) { return name == QStringView(a.first); });
                if (arg != arguments.end()) {
                    out += arg->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        // After an unknown name just the brace is copied and the scan resumes right behind it:
        // with name = X, "{a{name}" gives "{aX".
        out += pattern[i];
        ++i;
    }
    return out;
}

QString number(long long value) {
    return QString::number(value);
}

} // namespace catalogue

CvStrings CvStrings::of(AppSettingsScope& scope, QObject* view, std::function<void()> rebuild) {
    return CvStrings(scope.of(view, std::move(rebuild)).language);
}

CvStrings CvStrings::of(const AppSettingsScope& scope) {
    return CvStrings(scope.controllerOf().settings().language);
}

std::function<QString()> CvStrings::live(const AppSettingsScope& scope,
                                         std::function<QString(const CvStrings&)> text) {
    QPointer<AppSettingsController> settings(&scope.controllerOf());
    // The first text is made here, before `text` is moved into the lambda. Copies of the returned
    // function share this string, which stays the answer once the settings controller is destroyed
    // and the QPointer is null.
    auto last = std::make_shared<QString>(text(CvStrings::of(scope)));
    return [settings, text = std::move(text), last] {
        if (settings) *last = text(CvStrings(settings->settings().language));
        return *last;
    };
}

// The catalogue:: prefix is needed: inside the method the bare name would mean the method itself.
#define CV_TEXT(member, de, en, es, it)                                                                      \
    QString CvStrings::member() const {                                                                      \
        return pick(catalogue::member);                                                                      \
    }
#define CV_COMPOSED(member)
#define CV_PIECES(name, de, en, es, it)
#include "i18n/texts/all_texts.inc"
#undef CV_TEXT
#undef CV_COMPOSED
#undef CV_PIECES

std::span<const CvStrings::Property> CvStrings::properties() {
    // Static, because the returned span only points at the table.
    static const auto table = std::to_array<Property>({
#define CV_TEXT(member, de, en, es, it) {#member, &CvStrings::member},
#define CV_COMPOSED(member) {#member, &CvStrings::member},
#define CV_PIECES(name, de, en, es, it)
#include "i18n/texts/all_texts.inc"
#undef CV_TEXT
#undef CV_COMPOSED
#undef CV_PIECES
    });
    return table;
}

QString CvStrings::counted(int count, const CatalogueText& one, const CatalogueText& many) const {
    // The singular is not filled, so a "{count}" in it would show literally; 0 takes the plural
    // pattern.
    return count == 1 ? pick(one) : catalogue::fill(pick(many), {{u"count", catalogue::number(count)}});
}

QString CvStrings::kbd(const QString& mac, const QString& other, KbdModifiers modifiers) const {
    if (keyLabelStyle() == KeyLabelStyle::macSymbols) return mac;
    return modifierWordsLabel(language_, modifiers, other);
}

QString CvStrings::keyNameLabel(const QString& germanKeyName, bool international) const {
    const auto split = splitGermanKeyName(germanKeyName);
    if (language_ == AppLanguage::de || !split) return keyDisplayName(germanKeyName, international);
    QString tonic = international ? internationalTonic(split->tonic) : split->tonic;
    // The mode word follows, so a lowercase tonic "a" becomes "A" here; indexing an empty string
    // would be out of range.
    if (!tonic.isEmpty()) tonic[0] = tonic[0].toUpper();
    return tonic + u' ' + pick(split->minor ? catalogue::keyModeMinor : catalogue::keyModeMajor);
}

QString CvStrings::quote(const QString& text) const {
    return catalogue::fill(pick(catalogue::quoteMarks), {{u"text", text}});
}

QString CvStrings::saveError(const QString& detail) const {
    return catalogue::fill(pick(catalogue::saveErrorPattern), {{u"detail", detail}});
}

QString CvStrings::savedPrefix(const QString& name) const {
    return catalogue::fill(pick(catalogue::savedPrefixPattern), {{u"name", name}});
}

QString CvStrings::audioExportProgress(int percent) const {
    // The bare number goes in, unclamped; a percent sign has to come from the pattern.
    return catalogue::fill(pick(catalogue::audioExportProgressPattern),
                           {{u"percent", QString::number(percent)}});
}

QString CvStrings::audioExportFailed(const QString& detail) const {
    return catalogue::fill(pick(catalogue::audioExportFailedPattern), {{u"detail", detail}});
}

} // namespace cv
