// The sheet's popups inside the whole shell speak the window's language: the close row of the bar
// menu and of the chord menu follows the language the settings hold, though the page hands the
// popup no settings of its own.
#include "shell_fixture.h"

#include "i18n/cv_strings.h"
#include "page/chord_menu_popup.h"
#include "page/page_bar_select.h"
#include "page/page_parts.h"
#include "widgets/popup_rows.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// The text of the first dotted row of the popup open over the shell, the close row; empty when
// no popup is open.
QString closeRowOf(const QWidget& shell) {
    for (auto* row : shell.findChildren<popup::DotRow*>())
        if (row->isVisible()) return row->text();
    return {};
}

} // namespace

TEST(SheetPopupLanguage, TheBarAndChordMenusCloseRowReadsInTheWindowsLanguage) {
    struct Case {
        AppLanguage language;
        QString closeRow;
    };
    const Case cases[] = {{AppLanguage::en, QStringLiteral("Esc / Close")},
                          {AppLanguage::es, QStringLiteral("Esc / Cerrar")},
                          {AppLanguage::it, QStringLiteral("Esc / Chiudi")},
                          {AppLanguage::de, QStringLiteral("Esc / Schließen")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.language).toStdString());
        ShellFixture f;
        f.settings.setLanguage(c.language);
        f.shell->resize(1280, 820);
        f.shell->show();
        f.settle();
        HostedPage& page = f.page(0);
        // The bar menu as the bar selection opens it after a drag.
        auto* parts = dynamic_cast<PageParts*>(&page);
        ASSERT_TRUE(parts);
        const QPoint at = f.shell->mapToGlobal(QPoint(400, 300));

        parts->barSelect().openBarMenu(0, at);
        f.settle();
        EXPECT_EQ(closeRowOf(*f.shell), c.closeRow) << "bar menu";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.shell.get(),
                        Qt::Key_Escape);
        f.settle();
        ASSERT_TRUE(closeRowOf(*f.shell).isEmpty()) << "the bar menu stays open";

        auto* item = page.scene()->addRect(0, 0, 10, 10);
        showChordContextMenu(item, at, ChordMenuContext{}, CvStrings(c.language), {});
        f.settle();
        EXPECT_EQ(closeRowOf(*f.shell), c.closeRow) << "chord menu";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.shell.get(),
                        Qt::Key_Escape);
        f.settle();
        delete item;
    }
}
