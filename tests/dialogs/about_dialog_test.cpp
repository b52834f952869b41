// The About window in four languages, its links handed to the desktop (captured here), the licence
// page over it, closing; and the logo pictures we ship, which are renderings of our own drawing.
#include "dialogs/about_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "support/image_compare.h"
#include "widgets/cv_logo.h"

#include <QAbstractButton>
#include <QDir>

using namespace cv;
using namespace cv::test;

namespace {

// Members are built in this order and torn down in reverse: the settings are built on the
// preferences and the scope on the settings, so those come first. The window, with any dialog
// still open over it, goes before all three.
struct AboutFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    DialogWindow w;
    QList<QUrl> opened;
    bool browserTakes = true;
    bool closed = false;

    // The completion is bound to the window's guard and arrives as posted work, so closed turns
    // true only after a settle(). It is cleared first so that an earlier dialog's end is not taken
    // for this one's.
    void open() {
        closed = false;
        // Stands in for the desktop: it records the address first and then reports whether it was
        // taken, so a refused link still appears in opened.
        showAboutDialogQx(&w.window, scope, [this](const QUrl& url) {
            opened << url;
            return browserTakes;
        }).then(&w.guard, [this](const Done&) { closed = true; });
        settle();
    }
    QWidget* dialog() const { return w.find(QStringLiteral("AboutDialog")); }
};

} // namespace

TEST(AboutDialog, ShowsTheVersionTaglineAndCreditsInEachLanguage) {
    struct Case {
        AppLanguage language;
        // Written out in full, unlike the other texts, which are compared with CvStrings; a change
        // of version therefore has to be entered here too.
        QString version;
    };
    const std::vector<Case> cases{
        {AppLanguage::de, QStringLiteral("Version 2.0.3 (32)")},
        {AppLanguage::en, QStringLiteral("Version 2.0.3 (32)")},
        {AppLanguage::es, QStringLiteral("Versión 2.0.3 (32)")},
        {AppLanguage::it, QStringLiteral("Versione 2.0.3 (32)")},
    };
    for (const Case& c : cases) {
        AboutFixture f;
        f.settings.setLanguage(c.language);
        // The window is wider than the 440 pixels allowed for the dialog, so the width check below
        // tests the dialog's own limit and not the window's.
        f.w.window.resize(600, 640);
        settle();
        f.open();
        ASSERT_NE(f.dialog(), nullptr);
        const CvStrings t(c.language);
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("AboutVersion")), QStringList{c.version});
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("AboutTagline")), QStringList{t.aboutTagline()});
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("AboutFontsHeading")),
                  QStringList{t.aboutFontsHeading()});
        EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("AboutFontsBody")), QStringList{t.aboutFontsBody()});
        EXPECT_EQ(f.w.find<QAbstractButton>(QStringLiteral("AboutLicenses"))->text(),
                  t.aboutLicensesButton());
        EXPECT_EQ(f.w.find<QAbstractButton>(QStringLiteral("AboutClose"))->text(), t.reverbClose());
        EXPECT_LE(f.dialog()->width(), 440);
        const QString name = QStringLiteral("about_%1.png").arg(enumName(c.language));
        // The picture is left in the build folder for looking at; whether saving worked is not
        // checked.
        f.w.window.grab().save(QStringLiteral(CV_BUILD_DIR "/") + name);
        // click() settles afterwards, so the completion has already run when closed is read.
        click(f.w.find(QStringLiteral("AboutClose")));
        EXPECT_TRUE(f.closed);
    }
}

TEST(AboutDialog, LinksGoToTheDesktopAndARefusalChangesNothing) {
    AboutFixture f;
    f.open();
    const QList<QLabel*> links = f.dialog()->findChildren<QLabel*>(QStringLiteral("AboutLink"));
    // Stops here unless there are exactly two links, because the clicks below index into the list.
    ASSERT_EQ(links.size(), 2);
    QTest::mouseClick(links[0], Qt::LeftButton);
    settle();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0], aboutLinks()[0].target);
    EXPECT_EQ(f.opened[0].scheme(), QStringLiteral("https"));
    // The handler reads this flag at the moment of the click, so it can change while the dialog is
    // open.
    f.browserTakes = false;
    QTest::mouseClick(links[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(f.opened.size(), 2);
    EXPECT_EQ(f.opened[1], aboutLinks()[1].target);
    EXPECT_NE(f.dialog(), nullptr) << "the window stays as it was";
    EXPECT_FALSE(f.closed);
}

TEST(AboutDialog, TheLicencePageOpensOverItAndClosesAlone) {
    AboutFixture f;
    f.open();
    click(f.w.find(QStringLiteral("AboutLicenses")));
    QWidget* page = f.w.find(QStringLiteral("LicensesPage"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("LicenseRow")).size(),
              qsizetype(shippedPackageLicenses().size()));
    EXPECT_TRUE(
        labelTexts(page, QStringLiteral("LicensesApp")).value(0).contains(QStringLiteral("Corvantis Pro")));
    EXPECT_TRUE(
        labelTexts(page, QStringLiteral("LicensesApp")).value(0).contains(aboutVersionLine(AppLanguage::en)));
    EXPECT_TRUE(labelTexts(page, QStringLiteral("LicenseName")).contains(QStringLiteral("LGPL-3.0-only")));
    // settle() inside click() also carries out deferred deletions. Without that, a page that was
    // closed but not yet deleted could still be found by name.
    click(f.w.find(QStringLiteral("LicensesClose")));
    EXPECT_EQ(f.w.find(QStringLiteral("LicensesPage")), nullptr);
    EXPECT_NE(f.dialog(), nullptr) << "About stays open under the licence page";
    // Sent only once the licence page is gone, so the key is About's own to handle. keyClick()
    // does not settle by itself, hence the call that follows.
    QTest::keyClick(f.dialog(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(f.closed);
}

// The logo files are renderings of our drawing; CV_UPDATE_GOLDEN=1 writes them anew.
TEST(CorvantisLogo, ShippedPicturesAreOurDrawing) {
    struct Case {
        const char* file;
        int size;
        QImage shipped;
    };
    const std::vector<Case> cases{
        {"cvp_icon_1024.png", 1024, corvantisIcon()},
        {"cvp_marke_2048.png", 2048, corvantisMark()},
    };
    // Two levels up from the test data folder, so the update mode writes into the source tree's
    // assets and not into the build.
    const QDir logoDir(QStringLiteral(CV_TEST_DATA_DIR "/../../assets/logo"));
    for (const Case& c : cases) {
        const QImage drawn = renderCorvantisLogo(c.size);
        // The shipped pictures were loaded when the cases were built, before anything is written.
        // Comparing now would use the old ones, so an updating run only writes and moves on.
        if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
            QDir().mkpath(logoDir.path());
            ASSERT_TRUE(drawn.save(logoDir.filePath(QString::fromLatin1(c.file))));
            continue;
        }
        // A picture that failed to load is null. That and the size are settled first, so that a
        // failure below means different pixels.
        ASSERT_FALSE(c.shipped.isNull()) << c.file;
        ASSERT_EQ(c.shipped.size(), QSize(c.size, c.size));
        EXPECT_TRUE(picturesMatch(drawn, c.shipped))
            << c.file << " differs from the drawing by " << worstTileDifference(drawn, c.shipped);
        // Transparent corners, the tile in the middle.
        EXPECT_EQ(c.shipped.pixelColor(1, 1).alpha(), 0);
        // For size 1024 this is the point (512, 102), near the top edge but inside the tile, where
        // it must be fully opaque.
        EXPECT_EQ(c.shipped.pixelColor(c.size / 2, c.size / 10).alpha(), 255);
    }
}
