/*
 * Delivers the parsed help outline of a language and keeps the result for later calls. On a first
 * request the text passes from the reader through the key rewriting into the parser, and the
 * completed result goes into the cache. A failed read is cached too, so it is not tried again by
 * the same store. The reader is passed in as a function, so the same path works with another
 * source of texts.
 */
#include "dialogs/help/model/help_outline_store.h"

#include "i18n/key_labels.h"

#include <QDebug>
#include <QFile>

namespace cv {

namespace {

std::optional<QString> readResource(const QString& asset) {
    QFile file(QStringLiteral(":/") + asset);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Hilfe] nicht lesbar:" << asset;
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString helpOutlineAsset(AppLanguage language) {
    switch (language) {
    case AppLanguage::de:
        return QStringLiteral("help/hilfe-begriffe.md");
    case AppLanguage::en:
        return QStringLiteral("help/help-terms.md");
    case AppLanguage::es:
        return QStringLiteral("help/ayuda-terminos.md");
    case AppLanguage::it:
        return QStringLiteral("help/aiuto-termini.md");
    }
    return QStringLiteral("help/hilfe-begriffe.md");
}

QString helpImageFolder() {
    return QStringLiteral(":/images/help/");
}

HelpOutlineStore::HelpOutlineStore()
    : HelpOutlineStore(readResource, keyLabelStyle() == KeyLabelStyle::macSymbols) {}

HelpOutlineStore::HelpOutlineStore(Reader reader, bool isMac) : reader_(std::move(reader)), isMac_(isMac) {}

HelpOutlineStore& HelpOutlineStore::shared() {
    static HelpOutlineStore store;
    return store;
}

// Returns the language of the text really read, because load() rewrites the keys for it: a Spanish
// request that falls back to the German text gets "Strg", not "Ctrl".
std::optional<std::pair<AppLanguage, QString>> HelpOutlineStore::readWithFallback(AppLanguage language) {
    // Counted before the call, so failed attempts count as well; a request that falls back adds
    // two.
    ++reads_;
    if (auto text = reader_(helpOutlineAsset(language))) return std::pair{language, *text};
    if (language == AppLanguage::de) return std::nullopt;
    ++reads_;
    if (auto text = reader_(helpOutlineAsset(AppLanguage::de))) return std::pair{AppLanguage::de, *text};
    return std::nullopt;
}

HelpOutlineResult HelpOutlineStore::load(AppLanguage language) {
    const int key = static_cast<int>(language);
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
    std::shared_ptr<const HelpOutline> outline;
    if (auto read = readWithFallback(language)) {
        outline = std::make_shared<const HelpOutline>(
            parseHelpOutline(helpKeysForPlatform(read->second, read->first, isMac_)));
    }
    // Without a text the outline is still null here, and callers have to check for that.
    HelpOutlineResult result = HelpOutlineResult::completed(std::move(outline));
    cache_.insert(key, result);
    return result;
}

HelpOutlineResult loadHelpOutline(AppLanguage language) {
    return HelpOutlineStore::shared().load(language);
}

} // namespace cv
