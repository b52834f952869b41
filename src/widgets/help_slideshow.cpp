/*
 * Builds a modal slide card and paints it by hand: barrier, card, heading, picture, text and
 * position dots are drawn in one paint pass, and just the two chevron buttons are child widgets.
 * Buttons and keys change the current index, and a change of index re-enables and moves the
 * buttons and asks for a repaint. Card geometry is computed afresh from the current slide's text,
 * so measuring and painting must use the same styles and gaps. Pictures are fetched through a
 * replaceable loader while painting and then kept. Closing goes through a one-time callback that
 * answers the modal host first and the caller second.
 */
#include "widgets/help_slideshow.h"

#include "theme/cv_colors.h"
#include "widgets/cv_icons.h"
#include "widgets/modal_host.h"
#include "widgets/popup_rows.h"
#include "widgets/text_paint.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace cv {

namespace {

// Text wraps at 220 px: the card width of 240 less 10 px of padding on the left and on the right.
constexpr int kCardWidth = 240;
constexpr QMargins kCardPadding(10, 10, 10, 6);
// Narrower than the 220 px text column, so the picture is centred on the card by itself, 20 px
// from either edge, instead of starting at the text's left edge.
constexpr QSize kPicture(200, 150);
const QString kHeading = QStringLiteral("Kompass: Hilfe");

// The styles are functions, not constants, so that the colours are asked for anew at each measure
// or paint and none is held over from an earlier one.
CvTextStyle headingStyle() {
    return {.color = CvColors::text(), .size = 13, .lineHeight = 1.2, .weight = 600, .letterSpacing = 0.3};
}
CvTextStyle positionStyle() {
    return {.color = CvColors::textTertiary(), .size = 11, .lineHeight = 1.2};
}
CvTextStyle titleStyle() {
    return {.color = CvColors::text(), .size = 14, .lineHeight = 1.2, .weight = 600};
}
// Both cardRect() and paintEvent() lay the body out with this style; using another in one of them
// would make the card too tall or too short for its text.
CvTextStyle bodyStyle() {
    return {.color = CvColors::textSecondary(), .size = 12, .lineHeight = 1.35};
}

// The four-way arrow icon, 50 px, centred.
void paintFourWayArrow(QPainter& p, const QSizeF& box) {
    // With the 200 × 150 picture box the icon's top left lands at (75, 50).
    const double s = 50;
    paintCvIcon(p, CvIcon::move, QRectF((box.width() - s) / 2, (box.height() - s) / 2, s, s),
                CvColors::text());
}

// A 28 × 28 chevron button whose look follows its enabled and hovered state.
class NavButton : public QAbstractButton {
  public:
    NavButton(bool pointsRight, QWidget* parent) : QAbstractButton(parent), right_(pointsRight) {
        setFixedSize(28, 28);
        // A click on a chevron must not take the keyboard focus from the slideshow, or the arrow
        // keys and Escape would no longer reach its keyPressEvent() directly.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads the
        // hover state but nothing here calls update() for it.
        setAttribute(Qt::WA_Hover);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::EnabledChange)
            setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QAbstractButton::changeEvent(e);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Being under the pointer is not enough: a button that was just disabled by reaching the
        // first or last slide keeps the pointer over it and must still look disabled.
        const bool hovered = isEnabled() && underMouse();
        QColor border = CvColors::accentBorder();
        double width = 1;
        QColor icon = CvColors::textSecondary();
        if (!isEnabled()) {
            border = CvColors::sheetChordBorder();
            border.setAlphaF(border.alphaF() * 0.5f);
            icon = CvColors::textTertiary();
        } else if (hovered) {
            border = CvColors::accent();
            width = 1.4;
            icon = CvColors::accent();
        }
        p.setPen(QPen(border, width));
        p.setBrush(hovered ? CvColors::accentLight() : QColor(Qt::transparent));
        // The pen straddles its path, so the path is pulled in by half the pen width; at 1.4 px
        // that is 0.7 px a side, which keeps the whole stroke inside the widget.
        const double half = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
        popup::paintChevron(p, QRectF(5, 5, 18, 18), icon, right_);
    }

  private:
    bool right_;
};

} // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid. The
// first slide carries a builder and no picture path; the other ten carry a path and an empty
// builder.
const std::vector<HelpSlide>& kompassHelpSlides() {
    static const std::vector<HelpSlide> slides = [] {
        // The number is the slide's position counted from 1, so image(2) gives
        // "images/k-help-slide_2" for the second slide. The extension is left off because
        // pictureOf() tries two of them. Inserting or moving a slide means renumbering the
        // pictures behind it.
        const auto image = [](int n) { return QStringLiteral("images/k-help-slide_%1").arg(n); };
        std::vector<HelpSlide> s{
            {u"Kompass"_qs,
             u"Kompass ist dein Tool, wenn du schnell eine passende Melodie setzen willst. Die Tastatur ist "
             u"dein "
             u"Freund: markiere die Note, bewege sie, setze sie. Intuitiv und schnell: wie alles bei Corvantis."_qs,
             std::nullopt, paintFourWayArrow},
            {u"Kompass aktivieren"_qs,
             u"K-Taste drücken oder Kompass-Button in der Song-Toolbar klicken: der Power-User-Mode ist bereit."_qs,
             image(2),
             {}},
            {u"Cursor wird zum Kompass"_qs,
             u"Sobald der Kompass-Mode bereit ist und über dem Notensystem (Staff) schwebt, signalisiert ein "
             u"kleiner "
             u"Kompass und eine Preview-Note, dass der nächste Klick den Kompass aktiviert."_qs,
             image(3),
             {}},
            {u"Kompass setzen"_qs,
             u"Klick auf einen freien Platz oder auf eine Note im Staff → der blaue Ring um die Note zeigt: "
             u"Der "
             u"Kompass ist aktiv, du kannst ab jetzt die Tastatur nutzen, die Note ist jetzt zum „Kompass\" "
             u"geworden "
             u"(die Maus ist immer noch aktiv und du siehst sie noch, bewege sie einfach ein Stück weg)."_qs,
             image(4),
             {}},
            {u"Kompass und Akkorde"_qs,
             u"Zu jedem Akkord-Balken kennt der Kompass die diatonischen Töne. Beim Bewegen färbt sich die "
             u"Preview "
             u"grün, sobald du auf einen Akkord-Ton triffst. Bei chromatischen Akkord-Tönen (z.B. Eb in Cm7) "
             u"wird "
             u"das passende Vorzeichen automatisch gesetzt."_qs,
             image(5),
             {}},
            {u"Noten setzen"_qs,
             u"Mit Enter setzt du die Note und der nächste Platz wird im Notenwert nach rechts angesprungen. "
             u"Der "
             u"Kompass ist jetzt bereit für eine neue Note. Du kannst jederzeit mit der Maus beliebige "
             u"Plätze "
             u"anspringen, der Kompass-Mode ist weiterhin aktiv."_qs,
             image(6),
             {}},
            {u"Auf eine Note treffen"_qs,
             u"Wenn Du auf eine Note kommst mit derselben Tonhöhe, zeigt dir ein kleiner i-Punkt über der "
             u"Preview-Note an, dass du diese Note mit Enter zum Kompass machen kannst. Bist du auf selben "
             u"Beat wie "
             u"eine Note, aber anderer Pitch, ersetzt du die Note."_qs,
             image(7),
             {}},
            {u"Notenwerte wechseln"_qs,
             u"Mit den Zahlen wechselst du die Notenwerte: 1 = Ganze Noten, 2 = Halbe, 3 = Triolen, 4 = "
             u"Viertel, "
             u"6 = Sechzehntel, 8 = Achtel. Pausen brauchen keine Taste: Wo keine Note steht, zeigt der "
             u"Takt eine Pause. Lass den Platz frei und geh mit den Pfeiltasten weiter, oder lösche die "
             u"Note mit Backspace."_qs,
             image(8),
             {}},
            {u"Triolen"_qs,
             u"Triolen setzt du mit einer 3 hinter der Zahl für die Notenwerte: 4+3 = Viertel-Triolen, 8+3 = "
             u"Achtel-Triolen, 6+3 = Sechzehntel-Triolen. Triolen kommen immer in 3-er Gruppen und können "
             u"mit 3× "
             u"Enter hintereinander schnell gesetzt werden. Pitch kannst du danach ändern. Willst du Triolen "
             u"frühzeitig abbrechen, drücke Esc."_qs,
             image(9),
             {}},
            {u"Am Anfang tricky"_qs,
             u"Das Setzen von Noten in Corvantis ist anfangs ungewohnt. Die Faustregel: Willst du eine Note "
             u"behalten, "
             u"dann setze die neue Note am Ende der Zählzeit. Setzt du eine Achtel knapp hinter eine "
             u"Viertelnote, "
             u"kürzt du damit die Viertel. Das ist am Anfang verwirrend, weil plötzlich Notenwerte oder "
             u"Pausen "
             u"entstehen, die du vielleicht nicht beabsichtigt hast. Das leuchtet aber nach ein paar Minuten ein."_qs,
             image(10),
             {}},
            {u"Löschen und Escape"_qs,
             u"Backspace löscht die Kompass-Note, Escape geht in Reihe zurück: zunächst Kompass-Note, dann "
             u"Preview "
             u"und zuletzt den Kompass-Mode."_qs,
             image(11),
             {}},
        };
        return s;
    }();
    return slides;
}

// The first file found decides the result: if it exists but cannot be decoded, the image is null
// and the search does not go on. The application object is required because applicationDirPath()
// depends on it.
QImage loadBundledImage(const QString& path) {
    // In the library's resources, else next to the program or in one of the folders above it.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || !QCoreApplication::instance()) return {};
    const QString resource = QStringLiteral(":/") + path;
    if (QFile::exists(resource)) return QImage(resource);
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the program's folder and up to three folders above it. For a program in /a/b/c/d
    // these are /a/b/c/d, /a/b/c, /a/b and /a. At the root cdUp() fails and ends the search early.
    for (int up = 0; up <= 3; ++up) {
        const QFileInfo info(dir.filePath(path));
        if (info.isFile()) return QImage(info.absoluteFilePath());
        if (!dir.cdUp()) break;
    }
    return {};
}

HelpSlideshow* showHelpSlideshow(QWidget* view, std::vector<HelpSlide> slides, std::function<void()> onClosed,
                                 SlideImageLoader loader) {
    // With nothing to show, the caller's callback still runs, at once and before the return, so
    // code that waits for the close is not left waiting. An empty list must stop here because the
    // slideshow reads its first slide while it is being constructed.
    if (!view || slides.empty()) {
        if (onClosed) onClosed();
        return nullptr;
    }
    // The slideshow draws its own barrier and closes itself on Escape and on a click beside its card;
    // the host keeps the window's keys from the page and hands the focus back.
    ModalOptions options;
    options.dismissible = false;
    options.veil = false;
    options.frameRadius = std::nullopt;
    options.fillArea = true;
    options.name = QStringLiteral("HelpSlideshowLayer");
    HelpSlideshow* made = nullptr;
    // The builder lambda captures locals by reference and fills in `made`, which is read right
    // after the call, so this relies on showModal() running the builder before it returns.
    showModal<Done>(
        view,
        [&](const ModalReply<Done>& reply) {
            made = new HelpSlideshow(
                std::move(slides),
                [reply, onClosed = std::move(onClosed)] {
                    // The answer to the host comes first, so that the caller's callback runs after
                    // the modal has been told to end.
                    reply.answer(Done{});
                    if (onClosed) onClosed();
                },
                std::move(loader));
            return made;
        },
        std::move(options));
    return made;
}

// Needs at least one slide, since slideChanged() measures the card of slide 0. The picture cache
// takes its size from slides_, not from the parameter, which has been moved from by then; slides_
// must therefore stay declared before pictures_.
HelpSlideshow::HelpSlideshow(std::vector<HelpSlide> slides, std::function<void()> onClosed,
                             SlideImageLoader loader)
    : slides_(std::move(slides)), onClosed_(std::move(onClosed)), loader_(std::move(loader)),
      previous_(new NavButton(false, this)), next_(new NavButton(true, this)), pictures_(slides_.size()) {
    setObjectName(QStringLiteral("HelpSlideshow"));
    setFocusPolicy(Qt::StrongFocus);
    connect(previous_, &QAbstractButton::clicked, this, &HelpSlideshow::showPrevious);
    connect(next_, &QAbstractButton::clicked, this, &HelpSlideshow::showNext);
    slideChanged();
}

QString HelpSlideshow::positionText() const {
    return QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(count());
}

// The height follows the current slide's body text, so the card grows and shrinks from slide to
// slide around the window's centre. The fixed parts add up to 218 px (10 + 6 + 150 + 6 + 2 + 10 +
// 28 + 6), and the heading, title and body heights come on top. The gaps repeat those by which
// paintEvent() moves down; change both together.
QRect HelpSlideshow::cardRect() const {
    const HelpSlide& slide = slides_[static_cast<size_t>(index_)];
    const double inner = kCardWidth - kCardPadding.left() - kCardPadding.right();
    const double h = kCardPadding.top() + headingStyle().lineBox() + 6 + kPicture.height() + 6 +
                     titleStyle().lineBox() + 2 + layoutText(slide.body, bodyStyle(), inner).height + 10 +
                     28 + kCardPadding.bottom();
    // Rounded up so that a fractional text height never costs the last line part of its room.
    const int height = static_cast<int>(std::ceil(h));
    return {(width() - kCardWidth) / 2, (this->height() - height) / 2, kCardWidth, height};
}

void HelpSlideshow::layoutCard() {
    const QRect card = cardRect();
    // QRect::bottom() and right() name the last pixel inside, hence the + 1. A card with top 100
    // and height 400 has bottom() 499, which puts the 28 px buttons at 500 - 6 - 28 = 466.
    const int y = card.bottom() + 1 - kCardPadding.bottom() - 28;
    previous_->move(card.left() + kCardPadding.left(), y);
    next_->move(card.right() + 1 - kCardPadding.right() - 28, y);
}

// The one place that brings the view in line with index_. The buttons have to be moved as well as
// repainted, because a slide with a longer text has a taller card.
void HelpSlideshow::slideChanged() {
    previous_->setEnabled(index_ > 0);
    next_->setEnabled(index_ < count() - 1);
    layoutCard();
    update();
}

// The bound is checked here too, because the arrow keys call this directly and are not held back
// by the disabled button. There is no wrapping round at either end.
void HelpSlideshow::showNext() {
    if (index_ >= count() - 1) return;
    ++index_;
    slideChanged();
}

void HelpSlideshow::showPrevious() {
    if (index_ <= 0) return;
    --index_;
    slideChanged();
}

void HelpSlideshow::close() {
    if (closed_) return;
    // Set before the callback runs, so a callback that leads back into close() finds the flag and
    // returns instead of answering a second time.
    closed_ = true;
    // The host takes the slideshow away with its layer.
    if (onClosed_) onClosed_();
}

// An empty optional means not tried yet, while a stored null image means tried and not found.
// Keeping the null result spares a fresh file search at each repaint of a slide without a picture.
QImage HelpSlideshow::pictureOf(int index) const {
    std::optional<QImage>& cached = pictures_[static_cast<size_t>(index)];
    if (!cached) {
        const HelpSlide& slide = slides_[static_cast<size_t>(index)];
        QImage image;
        if (slide.imageBase && loader_) {
            // The GIF wins where both files exist. A QImage holds a single frame, so an animated
            // file appears as a still.
            image = loader_(*slide.imageBase + QStringLiteral(".gif"));
            if (image.isNull()) image = loader_(*slide.imageBase + QStringLiteral(".png"));
        }
        cached = image;
    }
    return *cached;
}

void HelpSlideshow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A black veil at 35 %: 0.35 × 255 = 89.25, rounded to an alpha of 89. It covers the whole
    // widget, and the card is then painted over it.
    p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(std::lround(0.35 * 255))));

    const QRect card = cardRect();
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::menuDropdownBg());
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const HelpSlide& slide = slides_[static_cast<size_t>(index_)];
    const double left = card.left() + kCardPadding.left();
    const double inner = kCardWidth - kCardPadding.left() - kCardPadding.right();
    double y = card.top() + kCardPadding.top();

    // Heading and position share one row and one baseline.
    const CvTextStyle heading = headingStyle();
    const CvTextStyle position = positionStyle();
    paintTextLine(p, kHeading, heading, QPointF(left, y));
    const QString pos = positionText();
    // Right-aligned to the text column. The smaller text is lowered by the difference of the two
    // baselines: if they lay 12 and 10 px below their box tops, it would start 2 px further down.
    paintTextLine(p, pos, position,
                  QPointF(left + inner - textWidth(pos, position),
                          y + heading.baselineInBox() - position.baselineInBox()));
    y += heading.lineBox() + 6;

    const QRectF picture(card.left() + (kCardWidth - kPicture.width()) / 2.0, y, kPicture.width(),
                         kPicture.height());
    QPainterPath clip;
    clip.addRoundedRect(picture, 4, 4);
    // A builder takes precedence, and the loader is then not asked at all.
    const QImage image = slide.builder ? QImage() : pictureOf(index_);
    if (!image.isNull()) {
        // Scaled to cover the box, centred, clipped to its rounded corners.
        const double scale = std::max(picture.width() / image.width(), picture.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        p.save();
        p.setClipPath(clip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(picture.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), image);
        // Lifts the clip again; without this the title, body and dots below the picture would be
        // cut away.
        p.restore();
    } else {
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(CvColors::panelBg());
        p.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        if (slide.builder) {
            p.save();
            // The builder draws in coordinates that start at the picture's top left. The save and
            // restore around it undo the shift and whatever pen, brush or hints it sets.
            p.translate(picture.topLeft());
            slide.builder(p, picture.size());
            p.restore();
        } else {
            const CvTextStyle ph{
                .color = CvColors::textTertiary(), .size = 13, .lineHeight = 1.2, .italic = true};
            const QString text = QStringLiteral("Slide ") + QString::number(index_ + 1);
            paintTextLine(p, text, ph, picture.center() - QPointF(textWidth(text, ph) / 2, ph.lineBox() / 2));
        }
    }
    y += kPicture.height() + 6;

    paintTextLine(p, slide.title, titleStyle(), QPointF(left, y));
    y += titleStyle().lineBox() + 2;
    const TextBlock body = layoutText(slide.body, bodyStyle(), inner);
    paintTextBlock(p, body, bodyStyle(), QPointF(left, y));

    // One dot per slide, centred between the buttons.
    const double dotsY = previous_->geometry().center().y() + 0.5;
    const double dotsWidth = count() * 12.0;
    // Each dot is 6 px wide in a 12 px cell, and the 3 centres it there. Eleven slides take 132
    // px, so the first dot starts 54 + 3 = 57 px from the card's left edge and the last ends 57 px
    // from its right. Up to 14 dots fit in the 164 px between the buttons.
    double x = card.left() + (kCardWidth - dotsWidth) / 2 + 3;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count(); ++i) {
        p.setBrush(i == index_ ? CvColors::accent() : CvColors::borderMid());
        p.drawEllipse(QRectF(x, dotsY - 3, 6, 6));
        x += 12;
    }
}

void HelpSlideshow::keyPressEvent(QKeyEvent* e) {
    // Holding an arrow key moves one slide, not through the whole show. Ignored events travel on
    // to the parent widget.
    if (e->isAutoRepeat()) {
        e->ignore();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        showNext();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        showPrevious();
        break;
    default:
        e->ignore();
        return;
    }
    // Also reached when an arrow key had no effect at the first or last slide, so such a key does
    // not travel on to the parent.
    e->accept();
}

// Keeps the press from going on to the parent. Closing waits for the release, so both halves of
// the click end at the slideshow.
void HelpSlideshow::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void HelpSlideshow::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // Where the button is released decides, measured against the card of the current slide; the
    // padding and the gaps inside the card count as the card.
    if (!cardRect().contains(e->position().toPoint())) close();
}

// The painted parts work out their place at each paint, but the buttons are widgets with a stored
// position and have to be moved when the window's size shifts the card.
void HelpSlideshow::resizeEvent(QResizeEvent*) {
    layoutCard();
}

} // namespace cv
