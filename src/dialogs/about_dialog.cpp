/*
 * Builds two modal panels, the about dialog and the list of package licenses that its button
 * opens, and supplies the version line, links and license table they show. Both entry points read
 * the language once, hand showModal a builder that lays out the panel, and return a result that
 * completes when the modal ends. The about dialog stays tied to its settings and host widget while
 * open, because the licenses button uses them later.
 */
#include "dialogs/about_dialog.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_logo.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cv {

namespace {

// Set as a fixed width on the about panel, so the dialog does not shrink for short texts.
constexpr int kMaxWidth = 440;
constexpr int kPadding = 22;
constexpr int kBuildNumber = 32;

// WindowText is the palette role a QLabel draws its text with. Working on a copy of the widget's
// palette keeps the other roles as they are.
void colour(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

// Plain text format keeps QLabel from guessing at rich text, so characters such as < and & appear
// literally. Word wrap is on by default here; a caller that needs a single line switches it off
// afterwards. The label has no parent until a layout takes it.
QLabel* makeLabel(const QString& text, double px, const QColor& c, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text);
    QFont font = CvTextStyles::uiFont(px);
    font.setWeight(weight);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    colour(label, c);
    return label;
}

// A web link: accent text, underlined while the pointer is over it.
class LinkText : public QLabel {
  public:
    // Link and opener are stored as members because clicks arrive long after the constructor's
    // arguments are gone. The target property exposes the address on the widget itself, beside the
    // visible label.
    LinkText(const AboutLink& link, UrlOpener openUrl) : link_(link), openUrl_(std::move(openUrl)) {
        setObjectName(QStringLiteral("AboutLink"));
        setText(link.label);
        setProperty("target", link.target);
        setFont(CvTextStyles::uiFont(12));
        setCursor(Qt::PointingHandCursor);
        setAlignment(Qt::AlignHCenter);
        colour(this, CvColors::accent());
    }
    bool hovered() const { return hovered_; }

  protected:
    void enterEvent(QEnterEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The widget that took the press also receives the release when the pointer has left it.
        // Testing the position against rect() lets the user drag off the link to call the click
        // off.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
        // Nobody waits for the browser; a link it does not take leaves everything as it was.
        if (openUrl_ && link_.target.isValid()) openUrl_(link_.target);
    }

  private:
    // Changes a copy of the current font, so size and family stay as the constructor set them and
    // just the underline follows the pointer.
    void setHovered(bool on) {
        hovered_ = on;
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }
    AboutLink link_;
    UrlOpener openUrl_;
    bool hovered_ = false;
};

// The line is the widget's own background, filled with the Window role at a height of one pixel.
// Without autoFillBackground a plain child widget would let its parent show through and the colour
// would not be seen.
QFrame* rule() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, CvColors::borderMid());
    line->setPalette(palette);
    return line;
}

// Turns a button caption into a title: "Details…" becomes "Details". It removes the single
// character U+2026 wherever it stands; three separate dots would stay.
QString withoutEllipsis(QString text) {
    return text.remove(QChar(0x2026)).trimmed();
}

} // namespace

UrlOpener desktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Languages other than Spanish and Italian keep the word "Version". The first arg() call fills %1
// and %2 together, and the second puts the build number into the remaining %3, so Spanish gives
// "Versión", the application version and "(32)".
QString aboutVersionLine(AppLanguage language) {
    QString word = QStringLiteral("Version");
    if (language == AppLanguage::es) word = QStringLiteral("Versión");
    if (language == AppLanguage::it) word = QStringLiteral("Versione");
    return QStringLiteral("%1 %2 (%3)").arg(word, QStringLiteral(CV_APP_VERSION)).arg(kBuildNumber);
}

// The list is built on the first call and lives until the program ends, so callers may hold the
// reference. The about dialog shows the links in this order.
const std::vector<AboutLink>& aboutLinks() {
    static const std::vector<AboutLink> links{
        {QStringLiteral("openfontlicense.org"), QUrl(QStringLiteral("https://openfontlicense.org/"))},
        {QStringLiteral("qt.io/licensing"), QUrl(QStringLiteral("https://www.qt.io/licensing/"))},
    };
    return links;
}

// The licenses page makes one row per entry, in this order, so a new entry needs no layout change.
// The strings are fixed literals and do not follow the interface language.
const std::vector<PackageLicense>& shippedPackageLicenses() {
    static const std::vector<PackageLicense> packages{
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0-only"), QStringLiteral("windows, drawing, text")},
        {QStringLiteral("FluidSynth"), QStringLiteral("LGPL-2.1-or-later"),
         QStringLiteral("SoundFont synthesiser")},
        {QStringLiteral("SDL 2"), QStringLiteral("Zlib"), QStringLiteral("audio output")},
        {QStringLiteral("Synthesis ToolKit (STK)"), QStringLiteral("MIT"), QStringLiteral("reverb")},
        {QStringLiteral("RtMidi"), QStringLiteral("MIT"), QStringLiteral("MIDI input")},
        {QStringLiteral("pugixml"), QStringLiteral("MIT"), QStringLiteral("MusicXML")},
        {QStringLiteral("libzip"), QStringLiteral("BSD-3-Clause"), QStringLiteral("compressed MusicXML")},
        {QStringLiteral("libharu"), QStringLiteral("Zlib"), QStringLiteral("PDF")},
        {QStringLiteral("JSON for Modern C++"), QStringLiteral("MIT"), QStringLiteral("song files")},
        {QStringLiteral("Material Design icons"), QStringLiteral("Apache-2.0"), QStringLiteral("icons")},
        {QStringLiteral("FluidR3_GM SoundFont"), QStringLiteral("MIT"),
         QStringLiteral("General MIDI sounds")},
        {QStringLiteral("Bravura, Bravura Text, Petaluma, Petaluma Script"), QStringLiteral("OFL-1.1"),
         QStringLiteral("music fonts")},
        {QStringLiteral("Sebastian"), QStringLiteral("OFL-1.1"), QStringLiteral("music font")},
        {QStringLiteral("IBM Plex Sans, Serif, Mono"), QStringLiteral("OFL-1.1"),
         QStringLiteral("text fonts")},
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("OFL-1.1"), QStringLiteral("language flags")},
    };
    return packages;
}

// The page has no answer to give: its close button dismisses the reply, and the returned result
// says only that the modal has ended. The language is taken at opening, so a later change does not
// alter a page already on screen.
AsyncResult<Done> showPackageLicenses(QWidget* context, AppSettingsScope& settings) {
    AsyncCompleter<Done> done;
    ModalOptions options;
    options.name = QStringLiteral("LicensesLayer");
    const AppLanguage language = settings.controllerOf().settings().language;
    const CvStrings t(language);
    showModal<bool>(
        context,
        [t, language](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("LicensesPage"));
            panel->setFixedWidth(520);
            auto* column = new QVBoxLayout(panel);
            column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
            column->setSpacing(0);
            auto* title =
                makeLabel(withoutEllipsis(t.aboutLicensesButton()), 15, CvColors::text(), QFont::DemiBold);
            title->setObjectName(QStringLiteral("LicensesTitle"));
            column->addWidget(title);
            column->addSpacing(4);
            auto* app = makeLabel(QStringLiteral("Corvantis Pro · ") + aboutVersionLine(language), 12,
                                  CvColors::textSecondary());
            app->setObjectName(QStringLiteral("LicensesApp"));
            column->addWidget(app);
            column->addSpacing(14);
            auto* rows = new QWidget;
            auto* grid = new QVBoxLayout(rows);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(6);
            for (const PackageLicense& p : shippedPackageLicenses()) {
                auto* row = new QWidget;
                row->setObjectName(QStringLiteral("LicenseRow"));
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                auto* name = makeLabel(p.package, 12, CvColors::text(), QFont::DemiBold);
                name->setObjectName(QStringLiteral("LicensePackage"));
                auto* use = makeLabel(p.use, 11, CvColors::textTertiary());
                auto* names = new QVBoxLayout;
                names->setSpacing(0);
                names->addWidget(name);
                names->addWidget(use);
                // Stretch 1 gives the name column the spare width, while the license keeps its
                // natural width at the right.
                line->addLayout(names, 1);
                auto* license = makeLabel(p.license, 12, CvColors::textSecondary());
                license->setObjectName(QStringLiteral("LicenseName"));
                // A license identifier stays on one line; the package name and its use wrap
                // instead.
                license->setWordWrap(false);
                line->addWidget(license, 0, Qt::AlignTop);
                grid->addWidget(row);
            }
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            // The rows take the width of the viewport, which lets their labels wrap. That is also
            // why the page can do without a horizontal scroll bar.
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setWidget(rows);
            // This has to follow setWidget(), which switches autoFillBackground on for the widget
            // it receives. Set earlier, it would be undone and the rows would paint over the
            // panel's background.
            rows->setAutoFillBackground(false);
            // Measured once the rows are in place. A list 200 high asks for 200, one 700 high asks
            // for 360 and scrolls.
            scroll->setMinimumHeight(std::min(360, rows->sizeHint().height()));
            column->addWidget(scroll, 1);
            column->addSpacing(18);
            auto* buttons = new QHBoxLayout;
            buttons->addStretch(1);
            // The builder sees the reply only by reference, so the button keeps its own copy for a
            // click that comes after the builder has returned.
            auto* close = new CvDialogButton(
                t.reverbClose(), [reply] { reply.dismiss(); }, true, panel);
            close->setObjectName(QStringLiteral("LicensesClose"));
            buttons->addWidget(close);
            column->addLayout(buttons);
            return panel;
        },
        options)
        .then([done](const std::optional<bool>&) mutable { done.complete(Done{}); });
    return done.result();
}

// The settings are held by reference and must outlive the dialog, since the licenses button reads
// them when clicked. Each link receives a copy of openUrl; passing one in lets a caller decide how
// addresses are opened.
AsyncResult<Done> showAboutDialogQx(QWidget* context, AppSettingsScope& settings, UrlOpener openUrl) {
    AsyncCompleter<Done> done;
    ModalOptions options;
    options.name = QStringLiteral("AboutLayer");
    const AppLanguage language = settings.controllerOf().settings().language;
    const CvStrings t(language);
    // A QPointer turns null when its widget is destroyed, so the button can tell later whether the
    // host still exists.
    QPointer<QWidget> host(context);
    showModal<bool>(
        context,
        [t, language, openUrl, &settings, host](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("AboutDialog"));
            panel->setFixedWidth(kMaxWidth);
            auto* column = new QVBoxLayout(panel);
            column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
            column->setSpacing(0);
            auto* mark = new CvWordmark(34, corvantisMark(), panel);
            mark->setObjectName(QStringLiteral("AboutWordmark"));
            column->addWidget(mark, 0, Qt::AlignHCenter);
            column->addSpacing(10);
            auto* tagline = makeLabel(t.aboutTagline(), 13, CvColors::textSecondary());
            tagline->setObjectName(QStringLiteral("AboutTagline"));
            tagline->setAlignment(Qt::AlignHCenter);
            column->addWidget(tagline);
            column->addSpacing(14);
            auto* version = makeLabel(aboutVersionLine(language), 12, CvColors::text());
            version->setObjectName(QStringLiteral("AboutVersion"));
            version->setAlignment(Qt::AlignHCenter);
            column->addWidget(version);
            column->addSpacing(4);
            bool first = true;
            for (const AboutLink& link : aboutLinks()) {
                // The gap goes before each link but the first, so two links get one gap of 2 and
                // the spacing around the group is unaffected.
                if (!first) column->addSpacing(2);
                first = false;
                column->addWidget(new LinkText(link, openUrl), 0, Qt::AlignHCenter);
            }
            column->addSpacing(18);
            column->addWidget(rule());
            column->addSpacing(14);
            auto* heading = makeLabel(t.aboutFontsHeading(), 13, CvColors::text(), QFont::DemiBold);
            heading->setObjectName(QStringLiteral("AboutFontsHeading"));
            column->addWidget(heading);
            column->addSpacing(6);
            auto* body = makeLabel(t.aboutFontsBody(), 12, CvColors::textSecondary());
            body->setObjectName(QStringLiteral("AboutFontsBody"));
            column->addWidget(body);
            column->addSpacing(18);
            auto* buttons = new QHBoxLayout;
            auto* licenses = new CvDialogButton(
                t.aboutLicensesButton(),
                [&settings, host] {
                    // The licenses page opens on the same host as this dialog, and nothing here
                    // dismisses the dialog first. Nobody waits for its result. With the host gone,
                    // the click does nothing.
                    if (host) showPackageLicenses(host, settings);
                },
                false, panel);
            licenses->setObjectName(QStringLiteral("AboutLicenses"));
            buttons->addWidget(licenses);
            buttons->addStretch(1);
            auto* close = new CvDialogButton(
                t.reverbClose(), [reply] { reply.dismiss(); }, true, panel);
            close->setObjectName(QStringLiteral("AboutClose"));
            buttons->addWidget(close);
            column->addLayout(buttons);
            return panel;
        },
        options)
        .then([done](const std::optional<bool>&) mutable { done.complete(Done{}); });
    return done.result();
}

} // namespace cv
