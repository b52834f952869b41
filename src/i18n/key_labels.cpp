/*
 * Decides which style shortcut labels take and builds the form written in modifier words. A reader
 * of the style gets the override held in one function-local static, or else the default fixed at
 * compile time for the platform. A scoped object saves the earlier override, sets its own and puts
 * the saved one back when destroyed, so nested scopes must end in reverse order of their creation.
 */
#include "i18n/key_labels.h"

#include "i18n/catalogue_text.h"

#include <QStringList>
#include <QtGlobal>

namespace cv {

namespace {

#ifdef Q_OS_MACOS
constexpr KeyLabelStyle kPlatformStyle = KeyLabelStyle::macSymbols;
#else
constexpr KeyLabelStyle kPlatformStyle = KeyLabelStyle::modifierWords;
#endif

// Shared by the whole process and guarded by no lock, so scopes and readers belong on one thread.
std::optional<KeyLabelStyle>& chosenStyle() {
    static std::optional<KeyLabelStyle> style;
    return style;
}

} // namespace

KeyLabelStyle keyLabelStyle() {
    return chosenStyle().value_or(kPlatformStyle);
}

ScopedKeyLabelStyle::ScopedKeyLabelStyle(KeyLabelStyle style) : previous_(chosenStyle()) {
    chosenStyle() = style;
}

ScopedKeyLabelStyle::~ScopedKeyLabelStyle() {
    chosenStyle() = previous_;
}

QString modifierWordsLabel(AppLanguage language, KbdModifiers modifiers, const QString& key) {
    QStringList parts;
    if (modifiers.cmd) parts << catalogue::pick(language, catalogue::keyWordControl);
    if (modifiers.alt) parts << catalogue::pick(language, catalogue::keyWordAlt);
    if (modifiers.shift) parts << catalogue::pick(language, catalogue::keyWordShift);
    parts << key;
    return parts.join(u'+');
}

} // namespace cv
