#pragma once
// The About window: the word mark, the tagline, the version, two web links, the credits of the fonts
// and a button to the licences of the packages the program carries, shown on a page of our own over
// it. Web links go to the desktop's browser; a link that cannot be opened shows nothing.

#include "platform/async_result.h"
#include "settings/app_settings.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

namespace cv {

class AppSettingsScope;

// Hands a web link to the desktop; the answer says whether it was taken.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener desktopUrlOpener();

// "Version 2.0.3 (32)" in the language's word for version.
QString aboutVersionLine(AppLanguage language);

struct AboutLink {
    QString label;
    QUrl target;
};
const std::vector<AboutLink>& aboutLinks();

struct PackageLicense {
    QString package;
    QString license; // SPDX identifier, or the licence's own name
    QString use;     // what the program uses it for
};
// The packages the program carries, with their licences.
const std::vector<PackageLicense>& shippedPackageLicenses();

AsyncResult<Done> showAboutDialogQx(QWidget* context, AppSettingsScope& settings,
                                    UrlOpener openUrl = desktopUrlOpener());
// The licence page over the About window.
AsyncResult<Done> showPackageLicenses(QWidget* context, AppSettingsScope& settings);

} // namespace cv
