#pragma once
// Where the help outlines come from: one file per language in the program's resources, German as the
// fallback, read and parsed at most once per run. A language whose file cannot be read gets the
// German outline under its own entry; when German cannot be read either, its result completes with
// no outline and stays so for the run. Beside the outlines the store keeps the help browser's other
// state of the run: the window's position.

#include "dialogs/help/model/help_outline.h"
#include "platform/async_result.h"
#include "settings/app_settings.h"

#include <QHash>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace cv {

using HelpOutlineResult = AsyncResult<std::shared_ptr<const HelpOutline>>;

// The outline file of a language: "help/hilfe-begriffe.md", "help/help-terms.md", …
QString helpOutlineAsset(AppLanguage language);
// The folder of the help pictures in the resources, with its closing "/".
QString helpImageFolder();

class HelpOutlineStore {
  public:
    // The UTF-8 text of an asset, or nothing when it cannot be read.
    using Reader = std::function<std::optional<QString>(const QString& asset)>;

    // Reads from the program's resources, with the key glyphs of this platform.
    HelpOutlineStore();
    HelpOutlineStore(Reader reader, bool isMac);

    // The shared store of the run.
    static HelpOutlineStore& shared();

    HelpOutlineResult load(AppLanguage language);
    // How many files were read so far.
    int readCount() const { return reads_; }

    // Where the browser window was dragged last (its top-left corner in the application window), or
    // none; shared with the open windows, which may outlive the store.
    using BrowserPosition = std::shared_ptr<std::optional<QPointF>>;
    const BrowserPosition& browserPosition() const { return browserPosition_; }

  private:
    // The language of the text that was read, and the text; nothing when German failed too.
    std::optional<std::pair<AppLanguage, QString>> readWithFallback(AppLanguage language);

    Reader reader_;
    bool isMac_;
    int reads_ = 0;
    QHash<int, HelpOutlineResult> cache_;
    BrowserPosition browserPosition_ = std::make_shared<std::optional<QPointF>>();
};

// The shared store's outline of a language.
HelpOutlineResult loadHelpOutline(AppLanguage language);

} // namespace cv
