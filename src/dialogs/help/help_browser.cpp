/*
 * Builds the help window: a draggable panel with a search field, the topic tree or the search hits
 * on the left and the chosen topic on the right. showHelpBrowser() loads the outline and opens the
 * window on a modal layer; a busy bar stands in until arrived() gets the outline. From then on,
 * clicks and keystrokes change selected_, expanded_ or the query, and rebuildLeft() and
 * rebuildRight() fill the panes from that state. Rows and selected_ hold plain pointers into the
 * outline, which outline_ keeps alive. The shadow is a sibling widget below the window, so the
 * window moves, restacks and deletes it itself.
 */
#include "dialogs/help/help_browser.h"

#include "dialogs/help/help_hit_list.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QAbstractButton>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace cv {

namespace {

constexpr int kBrowserMaxWidth = 940;
constexpr int kMaxHeight = 620;
// How much of the window, in pixels, a drag has to leave inside the area at the left, right and
// bottom. The top edge has its own limit of 0, because the grip lies there.
constexpr int kKeepInside = 60;
constexpr int kLeftPaneWidth = 300;
// The header counts all format problems, but its tooltip lists no more than this many.
constexpr int kProblemsInTooltip = 5;

// Unlike std::clamp, this may be called with lo above hi: an area 50 high gives
// helpWindowTopLeft() the bounds 0 and -10.
double clampBetween(double v, double lo, double hi) {
    // Inverted bounds leave the value as it is.
    if (lo > hi) return v;
    return v < lo ? lo : (v > hi ? hi : v);
}

// Changes a copy of the widget's palette, so its other roles keep their colours.
void browserColour(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::Text, c);
    w->setPalette(palette);
}

QLabel* browserMakeLabel(const QString& text, double px, const QColor& c, QWidget* parent, bool wrap = true,
                         QFont::Weight weight = QFont::Normal, bool italic = false) {
    auto* label = new QLabel(text, parent);
    QFont font = CvTextStyles::uiFont(px);
    font.setWeight(weight);
    font.setItalic(italic);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Plain text keeps a "<" or "&" in a title or file name as typed; QLabel would otherwise guess
    // the format from the content.
    label->setTextFormat(Qt::PlainText);
    browserColour(label, c);
    return label;
}

// A paragraph as rich text: keys written between backticks in the mono face, without the backticks.
QString paragraphHtml(const QString& text) {
    QString html;
    // Text outside backticks lands at even indexes and keys at odd ones: "Press `K` now" splits
    // into "Press ", "K" and " now".
    const QStringList parts = text.split(QLatin1Char('`'));
    for (int i = 0; i < parts.size(); ++i) {
        // Escaping comes before the markup is added, so that the outline's own text cannot turn
        // into tags.
        const QString escaped = parts[i].toHtmlEscaped();
        // An odd part that is also the last one has no closing backtick. For "a `b" the parts are
        // "a " and "b"; at i = 1 the test 2 < 2 fails, so "b" stays ordinary text and gets its
        // backtick back below.
        const bool key = i % 2 == 1 && i + 1 < parts.size();
        if (key) {
            // Both values go into one arg() call, which replaces in a single pass; with two
            // chained calls a "%1" or "%2" inside the key could be taken for a placeholder.
            html += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                        .arg(CvTextStyles::monoFamilies().value(0), escaped);
        } else {
            html += (i % 2 == 1 ? QStringLiteral("`") : QString()) + escaped;
        }
    }
    return html;
}

// One dimension is fixed at a pixel and the layout stretches the other. The line is the widget's
// own background, filled with the Window colour set here.
QFrame* browserRule(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, CvColors::borderMid());
    line->setPalette(palette);
    return line;
}

// A button that shows the close icon, used both to clear the search and to close the window.
class IconButton : public QAbstractButton {
  public:
    IconButton(int iconSize, int box, QWidget* parent) : QAbstractButton(parent), iconSize_(iconSize) {
        setFixedSize(box, box);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was, so after clearing the search the user
        // can go on typing in the field.
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF box((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
        paintCvIcon(p, CvIcon::close, box, underMouse() ? CvColors::accent() : CvColors::textSecondary());
    }
    // paintEvent() picks the colour by underMouse(), so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

  private:
    int iconSize_;
};

// A row of the tree or of the hit list: its background marks the selected topic, a click acts.
class TopicRow : public QWidget {
  public:
    // The selected mark is fixed for the life of the row; a new selection shows because
    // rebuildLeft() makes new rows. The node must outlive the row, since the click handler holds a
    // plain pointer to it.
    TopicRow(const HelpNode* node, bool selected, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), selected_(selected), onClick_(std::move(onClick)) {
        setObjectName(QStringLiteral("HelpTopicRow"));
        setProperty("helpId", node->id());
        setProperty("helpPath", node->path);
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) return;
        QPainter p(this);
        p.fillRect(rect(), CvColors::accentLight());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The widget that got the press also gets the release, even when the pointer has left it.
        // Testing the position lets the user cancel a click by dragging off the row.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) {
            // The row goes away with the rebuild the click causes.
            const auto action = onClick_;
            // Nothing of this row may be used after the call: clickTopic() leads to rebuildLeft(),
            // which deletes the tree with this row in it.
            action();
        }
    }

  private:
    bool selected_;
    std::function<void()> onClick_;
};

// The arrow of a topic with sub-topics: right while collapsed, down while expanded.
class ArrowSlot : public QWidget {
  public:
    ArrowSlot(bool hasChildren, bool expanded, QWidget* parent)
        : QWidget(parent), hasChildren_(hasChildren), expanded_(expanded) {
        // A topic without sub-topics gets the same slot, left unpainted, so that titles of one
        // depth line up.
        setFixedSize(14, 16);
        setObjectName(QStringLiteral("HelpTreeArrow"));
        // expandTo() also marks the topic it leads to, so a leaf can count as expanded; the
        // property is true just where there is something to unfold.
        setProperty("expanded", hasChildren && expanded);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasChildren_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the middle of the 14 by 16 slot, so the quarter turn below spins the
        // arrow in place instead of swinging it out of the slot.
        p.translate(7, 8);
        if (expanded_) p.rotate(90);
        paintCvIcon(p, CvIcon::chevronRight, QRectF(-8, -8, 16, 16), CvColors::textSecondary());
    }

  private:
    bool hasChildren_;
    bool expanded_;
};

// A help picture as wide as the pane, its height by its aspect ratio, with rounded corners.
class Picture : public QWidget {
  public:
    Picture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("HelpPicture"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts ask for heightForWidth() only when the size policy says so; without this flag
        // the picture would get a height that does not follow the pane's width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // A picture of 800 by 400 in a pane 600 wide becomes 600 * 400 / 800 = 300 high. The width
        // test keeps an empty image from dividing by zero.
        return image_.width() > 0 ? qRound(double(w) * image_.height() / image_.width()) : 0;
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 5, 5);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), image_);
    }

  private:
    QImage image_;
};

// Takes the picture's place in a topic when its file cannot be loaded, so the gap is visible and
// names the file.
class MissingPicture : public QWidget {
  public:
    MissingPicture(const QString& fileName, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("HelpPictureMissing"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* text = browserMakeLabel(QStringLiteral("Bild nicht gefunden: ") + fileName +
                                          QStringLiteral("\nerwartet unter app/images/help/"),
                                      11, CvColors::danger(), this);
        text->setObjectName(QStringLiteral("HelpPictureMissingText"));
        layout->addWidget(text);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::danger(), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the centre of the one-pixel pen on pixel centres; on the bare
        // rect half of the line would fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// The window's shadow, on a widget of its own under the window, painted from a picture made once per
// window size: a blur effect on the window itself would draw the whole window again and blur it
// whenever anything in it changes, at every search keystroke.
constexpr int kShadowBlur = 18;
// The shadow lies this many pixels lower than the window, as if light came from above.
constexpr int kShadowDrop = 3;

// Lives in the browser's parent, not in the browser, because it has to paint outside the window's
// edges. HelpBrowser::event() keeps its place, visibility and stacking in step with the window.
class WindowShadow : public QWidget {
  public:
    explicit WindowShadow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("HelpBrowserShadow"));
        // The rim reaches past the window, and clicks there must go to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Lies around `window`'s geometry with room for the blur.
    void follow(const QRect& window) {
        // A window at (100, 100) of 940 by 620 gives a shadow widget at (82, 85) of 976 by 656.
        // The shape in the picture is inset by 18 on each side, so it starts at y = 103, three
        // below the window's top.
        setGeometry(window.adjusted(-kShadowBlur, -kShadowBlur + kShadowDrop, kShadowBlur,
                                    kShadowBlur + kShadowDrop));
        // The window's panel colour covers all of it but the rim and the rounded corners.
        const QRect inside = QRect(QPoint(kShadowBlur, kShadowBlur - kShadowDrop), window.size());
        // Two overlapping rectangles leave out a rim one pixel wide and a 9 by 9 square at each
        // corner, enough for the window's corner radius of 8. If that radius grows, the 9 has to
        // grow too, or bare spots appear at the corners.
        covered_ = QRegion(inside.adjusted(1, 9, -1, -9)) + QRegion(inside.adjusted(9, 1, -9, -1));
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        // What the window covers is not drawn: its panel paints over it, and a change inside the
        // window (a search keystroke) leaves the shadow alone.
        QRegion region = e->region();
        // A translucent panel colour lets the shadow show through, so then the covered part has to
        // be painted as well.
        if (CvColors::panelBg().alpha() == 255) region -= covered_;
        if (region.isEmpty()) return;
        // Only a new size needs a new picture; dragging the window reuses the one at hand, and the
        // costly blur does not run.
        if (picture_.size() != size()) picture_ = makePicture(size());
        QPainter p(this);
        p.setClipRegion(region);
        p.drawImage(0, 0, picture_);
    }

  private:
    static QImage makePicture(QSize size) {
        QImage shape(size, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is turned into a pixmap below.
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // An alpha of 102 out of 255 is 40 percent black before blurring.
            p.setBrush(QColor(0, 0, 0, 102));
            p.drawRoundedRect(
                QRectF(shape.rect()).adjusted(kShadowBlur, kShadowBlur, -kShadowBlur, -kShadowBlur), 8, 8);
        }
        QGraphicsScene scene;
        auto* item = scene.addPixmap(QPixmap::fromImage(shape));
        // The item takes ownership of the effect and the scene owns the item, so both go away with
        // the local scene.
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(kShadowBlur);
        item->setGraphicsEffect(blur);
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        // Source and target rectangles are given and equal in size, so the scene is drawn one to
        // one. By default the scene's own rectangle would be fitted in, which could shift or scale
        // the shadow.
        scene.render(&p, QRectF(out.rect()), QRectF(shape.rect()));
        return out;
    }

    QImage picture_;
    QRegion covered_;
};

// A pane's scroll bar keeps the picture of its last painting while nothing it shows changes: a search
// keystroke paints the whole window, and the style draws a scroll bar in several passes over its
// full height. Hovered or pressed, the style marks a part of it, and it paints as any scroll bar.
class HelpPaneScrollBar : public QScrollBar {
  public:
    explicit HelpPaneScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

  protected:
    void paintEvent(QPaintEvent* e) override {
        if (underMouse() || isSliderDown()) {
            QScrollBar::paintEvent(e);
            return;
        }
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        // The kept picture shows the bar with no part marked, which holds because the hovered and
        // pressed cases have returned above.
        option.activeSubControls = QStyle::SC_None;
        const qreal ratio = devicePixelRatio();
        auto it = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& picture) {
            // The pixel ratio is part of the key: on a screen with another scale a picture made
            // before would look blurred.
            return picture.image.devicePixelRatio() == ratio && sameLook(option, picture.look);
        });
        if (it == pictures_.end()) {
            // The last few looks are kept: a keystroke taken back shows the list of the one before.
            if (pictures_.size() == kKeptPictures) pictures_.pop_back();
            // The image is made in device pixels and then told its ratio, so the style can paint
            // in the widget's own units. A bar of 10 by 500 at ratio 1.5 gets an image of 15 by
            // 750.
            Picture picture{option, QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied)};
            picture.image.setDevicePixelRatio(ratio);
            picture.image.fill(Qt::transparent);
            QPainter p(&picture.image);
            // A painter on a widget starts with the widget's pen and font, one on an image does
            // not, so both are set by hand to match an ordinary painting.
            p.setPen(palette().color(foregroundRole()));
            p.setFont(font());
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
            // The painter has to let go of the image before the picture is moved into the list.
            p.end();
            // A match does not move its picture to the front, so pop_back() drops the one made
            // longest ago, not the one used longest ago.
            pictures_.insert(pictures_.begin(), std::move(picture));
            it = pictures_.begin();
        }
        QPainter p(this);
        p.drawImage(0, 0, it->image);
    }

  private:
    // Decides whether a kept picture may stand for the bar as it is now. A property that changes
    // how the bar is painted has to be compared here, or an outdated picture stays on screen.
    static bool sameLook(const QStyleOptionSlider& a, const QStyleOptionSlider& b) {
        return a.rect == b.rect && a.state == b.state && a.direction == b.direction &&
               a.palette == b.palette && a.palette.cacheKey() == b.palette.cacheKey() &&
               a.orientation == b.orientation && a.minimum == b.minimum && a.maximum == b.maximum &&
               a.sliderPosition == b.sliderPosition && a.sliderValue == b.sliderValue &&
               a.singleStep == b.singleStep && a.pageStep == b.pageStep && a.upsideDown == b.upsideDown &&
               a.styleObject == b.styleObject;
    }

    static constexpr std::size_t kKeptPictures = 4;
    // Inside this class the name means a kept rendering together with the options it was made
    // from, not the help picture widget above.
    struct Picture {
        QStyleOptionSlider look;
        QImage image;
    };
    std::vector<Picture> pictures_; // the latest first
};

QScrollArea* makeScrollArea(QWidget* parent, const QString& name) {
    auto* area = new QScrollArea(parent);
    area->setVerticalScrollBar(new HelpPaneScrollBar(area));
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which makes long titles and paragraphs wrap;
    // with the horizontal bar off, anything wider would be out of reach.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport stays unfilled so that the panel painted by HelpBrowser::paintEvent() shows
    // through.
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

// The size is capped by the area in each direction on its own: an area of 800 by 1000 gives a
// window of 800 by 620.
QSize helpWindowSize(QSize area) {
    return {std::min(kBrowserMaxWidth, area.width()), std::min(kMaxHeight, area.height())};
}

// Without a position the window is centred: 940 by 620 in an area of 1200 by 800 starts at (130,
// 90). A given position is held to x from -880 to 1140 and y from 0 to 740, so the window can be
// pushed mostly out of sight while a strip of 60 stays, and the grip never slips above the top
// edge.
QPointF helpWindowTopLeft(std::optional<QPointF> at, QSize area, QSize window) {
    const QPointF start =
        at.value_or(QPointF((area.width() - window.width()) / 2.0, (area.height() - window.height()) / 2.0));
    return {clampBetween(start.x(), kKeepInside - window.width(), area.width() - kKeepInside),
            clampBetween(start.y(), 0, area.height() - kKeepInside)};
}

HelpBrowser::HelpBrowser(AppSettingsScope& settings, std::optional<QString> openId, HelpOutlineResult outline,
                         HelpOutlineStore::BrowserPosition position, std::function<void()> onClose,
                         QWidget* parent)
    : QWidget(parent), settings_(settings), language_(settings.controllerOf().settings().language),
      openId_(std::move(openId)), position_(std::move(position)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("HelpBrowser"));

    auto* column = new QVBoxLayout(this);
    // The margin of one pixel keeps the children off the outline that paintEvent() draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    addGrip(column);
    addHeader(column);
    addLoading(column);
    addBody(column);
    // Sets texts on title_ and search_, so it has to follow addHeader().
    retranslate();
    // Comes last because arrived() shows, hides and fills the widgets made above.
    outline.then(this, [this](const std::shared_ptr<const HelpOutline>& o) { arrived(o); });
}

// The grip bar along the top that drags the window.
void HelpBrowser::addGrip(QVBoxLayout* column) {
    // The handlers look up grip_ when a drag happens, after this assignment is done. A cancelled
    // drag ends like a finished one: the window stays where the last dragBy() put it.
    grip_ = new CvDragHandle({.onPanStart =
                                  [this](QPointF) {
                                      dragging_ = true;
                                      grip_->setDragging(true);
                                  },
                              .onPanUpdate = [this](QPointF delta) { dragBy(delta); },
                              .onPanEnd =
                                  [this] {
                                      dragging_ = false;
                                      grip_->setDragging(false);
                                  },
                              .onPanCancel =
                                  [this] {
                                      dragging_ = false;
                                      grip_->setDragging(false);
                                  }},
                             this);
    grip_->setObjectName(QStringLiteral("HelpBrowserGrip"));
    column->addWidget(grip_);
}

// The title, the search field with its clear button, the outline's format problems and the close
// button.
void HelpBrowser::addHeader(QVBoxLayout* column) {
    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(20, 14, 12, 12);
    headerRow->setSpacing(0);
    title_ = browserMakeLabel(QString(), 15, CvColors::text(), header_, false, QFont::DemiBold);
    title_->setObjectName(QStringLiteral("HelpBrowserTitle"));
    headerRow->addWidget(title_);
    headerRow->addSpacing(20);
    search_ = new QLineEdit(header_);
    search_->setObjectName(QStringLiteral("HelpBrowserSearch"));
    search_->setFixedHeight(28);
    search_->setFont(CvTextStyles::uiFont(12));
    // The right padding keeps typed text from running under the icon of the clear button, which
    // lies on top of the field.
    search_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 4px; padding: 0 22px 0 6px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(CvColors::appBg().name(QColor::HexArgb), CvColors::text().name(QColor::HexArgb),
                 CvColors::borderMid().name(QColor::HexArgb), CvColors::accent().name(QColor::HexArgb)));
    QPalette searchPalette = search_->palette();
    searchPalette.setColor(QPalette::PlaceholderText, CvColors::textTertiary());
    search_->setPalette(searchPalette);
    headerRow->addWidget(search_, 1);
    // A child of the field and in no layout, so the textChanged handler below places it by hand.
    clear_ = new IconButton(14, 22, search_);
    clear_->setObjectName(QStringLiteral("HelpBrowserClear"));
    clear_->hide();
    connect(clear_, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    // Typed text, the clear button and setSearchText() all arrive here, so the left pane follows
    // the query from this one place.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        clear_->move(search_->width() - clear_->width() - 3, (search_->height() - clear_->height()) / 2);
        rebuildLeft();
    });
    headerRow->addSpacing(12);
    problems_ = browserMakeLabel(QString(), 11, CvColors::danger(), header_, false);
    problems_->setObjectName(QStringLiteral("HelpBrowserProblems"));
    problems_->hide();
    headerRow->addWidget(problems_);
    headerRow->addSpacing(8);
    auto* close = new IconButton(18, 24, header_);
    close->setObjectName(QStringLiteral("HelpBrowserClose"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    headerRow->addWidget(close);
    // Stays hidden until arrived() has an outline to search.
    header_->hide();
    column->addWidget(header_);
}

void HelpBrowser::addLoading(QVBoxLayout* column) {
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("HelpBrowserLoading"));
    auto* loadingLayout = new QVBoxLayout(loading_);
    auto* progress = new QProgressBar(loading_);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    loadingLayout->addWidget(progress, 0, Qt::AlignCenter);
    // Shares the column with the body at the same stretch; a hidden widget takes no room, so the
    // body fills this place once arrived() swaps the two.
    column->addWidget(loading_, 1);
}

// The two panes: the tree or the hits on the left, the topic on the right.
void HelpBrowser::addBody(QVBoxLayout* column) {
    body_ = new QWidget(this);
    body_->hide();
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(browserRule(body_, false));
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    left_ = makeScrollArea(body_, QStringLiteral("HelpBrowserLeft"));
    left_->setFixedWidth(kLeftPaneWidth);
    panes->addWidget(left_);
    panes->addWidget(browserRule(body_, true));
    right_ = makeScrollArea(body_, QStringLiteral("HelpBrowserRight"));
    panes->addWidget(right_, 1);
    bodyColumn->addLayout(panes, 1);
    column->addWidget(body_, 1);
}

QSize HelpBrowser::sizeHint() const {
    return parentWidget() ? helpWindowSize(parentWidget()->size()) : QSize(kBrowserMaxWidth, kMaxHeight);
}

HelpBrowser::~HelpBrowser() {
    // The shadow is a child of the parent widget and would outlive this window. If the parent has
    // already deleted it, shadow_ is null and nothing happens.
    delete shadow_;
}

bool HelpBrowser::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ParentChange:
        // The old shadow belongs to the former parent. Deleting it makes shadow_ null, so the code
        // below creates another one in the new parent, if there is one.
        delete shadow_;
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (!shadow_ && parentWidget()) shadow_ = new WindowShadow(parentWidget());
        if (shadow_) {
            static_cast<WindowShadow*>(shadow_.data())->follow(geometry());
            shadow_->setVisible(isVisible());
            // Stacking works among siblings only, which is why the shadow is created in the same
            // parent as the window.
            shadow_->stackUnder(this);
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void HelpBrowser::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::panelBg());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Runs once from the constructor and again through the callback it registers. The right pane is
// rebuilt there because its note for topics without text is translated; the tree shows titles from
// the outline, which do not change with it.
void HelpBrowser::retranslate() {
    const CvStrings t = CvStrings::of(settings_, this, [this] {
        retranslate();
        rebuildRight();
    });
    title_->setText(t.menuHelp());
    search_->setPlaceholderText(t.helpSearchHint());
}

void HelpBrowser::arrived(std::shared_ptr<const HelpOutline> outline) {
    // A failed load keeps the progress indicator; the window can still be moved and closed.
    if (!outline) return;
    // Holding the outline keeps its nodes alive for selected_ and for the pointers captured by the
    // rows.
    outline_ = std::move(outline);
    const HelpNode* first = nullptr;
    // An id that is not in the outline falls back to the first root, as if none had been given.
    // With no roots either, selected_ stays null and the right pane is left blank.
    if (openId_) first = outline_->find(*openId_);
    if (first) {
        expandTo(first);
    } else if (!outline_->roots.empty()) {
        first = outline_->roots.front().get();
    }
    selected_ = first;
    const auto& list = outline_->problems;
    if (!list.empty()) {
        // With seven problems the label reads "7 Formatfehler" and the tooltip shows the first
        // five.
        problems_->setText(QString::number(list.size()) + QStringLiteral(" Formatfehler"));
        QStringList lines;
        for (std::size_t i = 0; i < list.size() && i < kProblemsInTooltip; ++i)
            lines << list[i].toString();
        problems_->setToolTip(lines.join(QLatin1Char('\n')));
        problems_->show();
    }
    loading_->hide();
    header_->show();
    body_->show();
    rebuildLeft();
    rebuildRight();
}

QString HelpBrowser::searchText() const {
    return search_->text();
}

void HelpBrowser::setSearchText(const QString& text) {
    // QLineEdit reports a change only when the text differs; that signal is what rebuilds the left
    // pane.
    search_->setText(text);
}

// Marks each prefix of the path as expanded: "A > B > C" adds "A", "A > B" and "A > B > C". The
// topic itself is included, so its sub-topics show as well.
void HelpBrowser::expandTo(const HelpNode* node) {
    const QStringList titles = node->path.split(QStringLiteral(" > "));
    for (int i = 1; i <= titles.size(); ++i)
        expanded_.insert(titles.mid(0, i).join(QStringLiteral(" > ")));
}

void HelpBrowser::select(const HelpNode* node) {
    selected_ = node;
    rebuildLeft();
    rebuildRight();
}

// A collapsed topic opens and is selected; an open one that is not selected is just selected; an
// open and selected one closes. So the first click on an open topic never folds it away. The
// comparison with selected_ has to come before select(), which overwrites it.
void HelpBrowser::clickTopic(const HelpNode* node) {
    if (!node) return;
    if (!node->children.empty()) {
        if (!expanded_.contains(node->path)) {
            expanded_.insert(node->path);
        } else if (node == selected_) {
            expanded_.remove(node->path);
        }
    }
    select(node);
}

// The query stays, so the hits remain on the left. The expanded path shows its effect once the
// search is cleared and the tree returns with this topic in view of its ancestors.
void HelpBrowser::clickHit(const HelpNode* node) {
    if (!node) return;
    expandTo(node);
    select(node);
}

QList<QWidget*> HelpBrowser::rows() const {
    if (auto* hits = qobject_cast<HelpHitList*>(left_->widget())) return hits->shownRows();
    QList<QWidget*> out;
    if (!left_->widget()) return out;
    for (QWidget* w : left_->widget()->findChildren<QWidget*>(QStringLiteral("HelpTopicRow")))
        out << w;
    // Sorted by y to give the order on screen. The rows are direct children of one content widget,
    // so their y values can be compared; they are meaningful once the layout has run.
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return out;
}

// Adds a row for the topic, then recurses into its children if it is expanded. Topics under a
// collapsed one get no widgets at all.
void HelpBrowser::addTreeRows(const HelpNode* node, QVBoxLayout* into) {
    auto* row = new TopicRow(
        node, node == selected_, [this, node] { clickTopic(node); }, nullptr);
    auto* layout = new QHBoxLayout(row);
    // Each level moves the row's content 14 pixels to the right: depth 0 starts at 10, depth 2 at
    // 38. The row itself keeps the full width, so its highlight and click area do too.
    layout->setContentsMargins(node->depth * 14 + 10, 4, 8, 4);
    layout->setSpacing(0);
    const bool expanded = expanded_.contains(node->path);
    layout->addWidget(new ArrowSlot(!node->children.empty(), expanded, row), 0, Qt::AlignTop);
    auto* title = browserMakeLabel(node->title, 12,
                                   node->hasTextSomewhere() ? CvColors::text() : CvColors::textTertiary(),
                                   row, true, node->depth == 0 ? QFont::DemiBold : QFont::Normal);
    title->setObjectName(QStringLiteral("HelpTopicRowTitle"));
    layout->addWidget(title, 1);
    into->addWidget(row);
    if (!expanded) return;
    for (const auto& child : node->children)
        addTreeRows(child.get(), into);
}

void HelpBrowser::rebuildLeft() {
    if (!outline_) return;
    // A query of nothing but spaces counts as empty and shows the tree.
    const QString query = search_->text().trimmed();
    if (!query.isEmpty()) {
        // A keystroke refills the hit list that stands, so only its rows on screen are laid out.
        auto* hits = qobject_cast<HelpHitList*>(left_->widget());
        if (!hits) {
            // Room for the scroll bar is taken off whether or not it is showing, so rows need no
            // new width when it appears.
            const int rowWidth = kLeftPaneWidth - left_->verticalScrollBar()->sizeHint().width();
            hits = new HelpHitList(rowWidth, [this](const HelpNode* node) { clickHit(node); });
            // takeWidget() hands ownership back to the caller, so the old content has to be
            // deleted here.
            delete left_->takeWidget();
            left_->setWidget(hits);
            hits->setAutoFillBackground(false); // the panel shows through
        }
        hits->setHits(outline_->search(query), selected_);
        return;
    }
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setSpacing(0);
    content->setObjectName(QStringLiteral("HelpBrowserTree"));
    list->setContentsMargins(0, 8, 0, 8);
    for (const auto& root : outline_->roots)
        addTreeRows(root.get(), list);
    // Takes up the spare height, so a short tree stays at the top with its rows close together.
    list->addStretch(1);
    // Read before the old content goes, so that opening or choosing a topic does not make the tree
    // jump; setValue() limits it to the range of the new content.
    const int scroll = left_->verticalScrollBar()->value();
    delete left_->takeWidget();
    left_->setWidget(content);
    content->setAutoFillBackground(false); // the panel shows through
    left_->verticalScrollBar()->setValue(scroll);
}

void HelpBrowser::addBlocks(const HelpNode* node, int indent, QVBoxLayout* into) {
    for (const HelpBlock& block : node->blocks) {
        if (block.isImage()) {
            // The folder and the file name are joined as they are, with no separator added.
            const QImage image(helpImageFolder() + block.text);
            into->addSpacing(2);
            QWidget* picture = image.isNull() ? static_cast<QWidget*>(new MissingPicture(block.text, nullptr))
                                              : new Picture(image, nullptr);
            picture->setContentsMargins(indent, 0, 0, 0);
            // The indent sits in a layout around the picture because both picture widgets paint
            // over their whole rect(), contents margins included.
            auto* holder = new QHBoxLayout;
            holder->setContentsMargins(indent, 0, 0, 0);
            holder->addWidget(picture, 1);
            into->addLayout(holder);
            into->addSpacing(12);
            continue;
        }
        auto* text = new QLabel(paragraphHtml(block.text));
        text->setObjectName(QStringLiteral("HelpParagraph"));
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setFont(CvTextStyles::uiFont(13));
        text->setContentsMargins(indent, 0, 0, 0);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        browserColour(text, CvColors::text());
        into->addWidget(text);
        into->addSpacing(8);
    }
}

// Shows a sub-topic and everything below it, whether or not the tree has it expanded. Level 0 is a
// direct child of the selected topic, and each further level moves heading and text 12 pixels to
// the right.
void HelpBrowser::addSection(const HelpNode* node, int level, QVBoxLayout* into) {
    into->addSpacing(10);
    auto* heading =
        browserMakeLabel(node->title, level == 0 ? 13 : 12,
                         node->hasTextSomewhere() ? CvColors::textSecondary() : CvColors::textTertiary(),
                         nullptr, true, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("HelpSectionHeading"));
    heading->setContentsMargins(level * 12, 0, 0, 0);
    into->addWidget(heading);
    into->addSpacing(4);
    addBlocks(node, level * 12, into);
    for (const auto& child : node->children)
        addSection(child.get(), level + 1, into);
}

void HelpBrowser::rebuildRight() {
    if (!outline_) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("HelpTopicPane"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(0);
    if (const HelpNode* node = selected_) {
        auto* path = browserMakeLabel(node->path, 10, CvColors::textTertiary(), content);
        path->setObjectName(QStringLiteral("HelpTopicPath"));
        column->addWidget(path);
        column->addSpacing(4);
        auto* title = browserMakeLabel(node->title, 17, CvColors::text(), content, true, QFont::DemiBold);
        title->setObjectName(QStringLiteral("HelpTopicTitle"));
        column->addWidget(title);
        column->addSpacing(10);
        addBlocks(node, 0, column);
        for (const auto& child : node->children)
            addSection(child.get(), 0, column);
        if (!node->hasTextSomewhere()) {
            column->addSpacing(8);
            // Fetched without a callback; after a language change the callback in retranslate()
            // rebuilds this pane.
            auto* note = browserMakeLabel(CvStrings::of(settings_).helpNoTextYet(), 12,
                                          CvColors::textTertiary(), content, true, QFont::Normal, true);
            note->setObjectName(QStringLiteral("HelpNoText"));
            column->addWidget(note);
        }
    }
    column->addStretch(1);
    delete right_->takeWidget();
    right_->setWidget(content);
    // Has to follow setWidget(), which switches the filling on; done earlier, it would be undone
    // and the content would cover the panel.
    content->setAutoFillBackground(false);
    // Another topic starts at its top, not where the previous one was scrolled to.
    right_->verticalScrollBar()->setValue(0);
}

void HelpBrowser::dragBy(QPointF delta) {
    if (!parentWidget()) return;
    const QSize area = parentWidget()->size();
    const QSize window = helpWindowSize(area);
    // The first drag starts from the centre, where a window without a stored position is placed.
    // The limited position is what gets stored, so after pulling 100 pixels past a limit, moving
    // back by 10 moves the window at once.
    const QPointF start = position_->value_or(
        QPointF((area.width() - window.width()) / 2.0, (area.height() - window.height()) / 2.0));
    *position_ = helpWindowTopLeft(start + delta, area, window);
    // The layer places the window anew.
    updateGeometry();
}

// The language is read once, for loading the outline; a later change alters the window's own texts
// but not the topics. The browser keeps a reference to settings, which must therefore outlive the
// window.
AsyncResult<Done> showHelpBrowser(QWidget* context, AppSettingsScope& settings, std::optional<QString> openId,
                                  HelpOutlineStore* store) {
    AsyncCompleter<Done> done;
    const AppLanguage language = settings.controllerOf().settings().language;
    HelpOutlineStore& from = store ? *store : HelpOutlineStore::shared();
    const HelpOutlineResult outline = from.load(language);
    const HelpOutlineStore::BrowserPosition position = from.browserPosition();
    ModalOptions options;
    options.frameRadius = std::nullopt;
    options.name = QStringLiteral("HelpBrowserLayer");
    // Captures the same position that the browser gets, so each new placing sees what dragBy() has
    // written.
    options.place = [position](QSize area, QSize content) {
        return helpWindowTopLeft(*position, area, content).toPoint();
    };
    // The browser closes itself through the reply. Its value does not matter: whatever way the
    // layer ends, the caller gets a plain Done.
    showModal<bool>(
        context,
        [&settings, openId, outline, position](const ModalReply<bool>& reply) -> QWidget* {
            return new HelpBrowser(settings, openId, outline, position, [reply] { reply.dismiss(); });
        },
        options)
        .then([done](const std::optional<bool>&) mutable { done.complete(Done{}); });
    return done.result();
}

} // namespace cv
