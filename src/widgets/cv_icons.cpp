/*
 * Turns an icon and a colour into pixels. An SVG file is rendered to a coverage image, the
 * coverage is tinted, and both stages are kept in the calling thread's picture store.
 * paintCvIcon() and cvIconPixmap() choose the pixel size and go through tinted(), which calls
 * coverageOf(), which calls rendererOf(). A failure to load travels back up as a null image, on
 * which the first draws nothing and the second returns a null pixmap.
 */
#include "widgets/cv_icons.h"

#include "theme/picture_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace cv {

namespace {

// Pictures are never made larger than this many device pixels across.
constexpr int kMaxPixels = 512;

// Answers null for an icon that did not load. The failed renderer stays in the map as well, so a
// missing file is tried and warned about once, not at each paint. The map has no lock, so calls
// must stay on one thread.
QSvgRenderer* rendererOf(CvIcon icon) {
    // Kept for the whole run; made on first use, on the interface thread.
    static auto* renderers = new std::map<CvIcon, std::unique_ptr<QSvgRenderer>>;
    std::unique_ptr<QSvgRenderer>& slot = (*renderers)[icon];
    if (!slot) {
        const QString path = QDir(defaultIconFolder()).filePath(cvIconFile(icon));
        slot = std::make_unique<QSvgRenderer>(path);
        if (!slot->isValid()) qWarning("[CvIcons] icon missing or unreadable: %s", qPrintable(path));
    }
    return slot->isValid() ? slot.get() : nullptr;
}

// The icon `pixels` device pixels square as its drawing covers it (its colours are of no account).
QImage coverageOf(CvIcon icon, int pixels) {
    PictureLook key;
    // The leading text keeps these keys apart from those of tinted(), as both kinds of image share
    // one store.
    key << QStringLiteral("icon coverage") << int(icon) << pixels;
    if (QImage kept = keptImage(key.bytes()); !kept.isNull()) return kept;
    QSvgRenderer* renderer = rendererOf(icon);
    if (!renderer) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is copied into the store.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(0, 0, pixels, pixels));
    }
    keepImage(key.bytes(), image);
    return image;
}

// The icon `pixels` device pixels square, every covered pixel in `color`.
QImage tinted(CvIcon icon, int pixels, const QColor& color) {
    // Kept with the painters' pictures: zooming makes new sizes without end.
    PictureLook key;
    // rgba() includes the alpha, so the same colour at another opacity is an entry of its own.
    key << QStringLiteral("icon") << int(icon) << pixels << unsigned(color.rgba());
    if (QImage kept = keptImage(key.bytes()); !kept.isNull()) return kept;
    // A new colour tints the kept coverage: drawing the icon again costs more than the whole tint.
    QImage image = coverageOf(icon, pixels);
    if (image.isNull()) return {};
    {
        // The image may share its pixels with the kept coverage. QImage detaches when a painter
        // opens on it, so the tint does not reach the stored copy.
        QPainter p(&image);
        // The drawing's coverage stays, its colour becomes the asked one.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn scales the colour by the alpha already there: opaque red over a pixel of alpha
        // 128 leaves red at alpha 128, and a pixel of alpha 0 stays empty.
        p.fillRect(image.rect(), color);
    }
    keepImage(key.bytes(), image);
    return image;
}

} // namespace

// The paths are relative to the folder that defaultIconFolder() answers; rendererOf() joins the
// two.
QString cvIconFile(CvIcon icon) {
    switch (icon) {
    case CvIcon::cut:
        return QStringLiteral("filled/content_cut.svg");
    case CvIcon::copy:
        return QStringLiteral("filled/content_copy.svg");
    case CvIcon::paste:
        return QStringLiteral("filled/content_paste.svg");
    case CvIcon::deleteOutline:
        return QStringLiteral("outlined/delete.svg");
    case CvIcon::settingsRestore:
        return QStringLiteral("filled/settings_backup_restore.svg");
    case CvIcon::visibilityOff:
        return QStringLiteral("filled/visibility_off.svg");
    case CvIcon::move:
        return QStringLiteral("filled/open_with.svg");
    case CvIcon::arrowForward:
        return QStringLiteral("filled/arrow_forward.svg");
    case CvIcon::close:
        return QStringLiteral("filled/close.svg");
    case CvIcon::chevronLeft:
        return QStringLiteral("filled/chevron_left.svg");
    case CvIcon::chevronRight:
        return QStringLiteral("filled/chevron_right.svg");
    case CvIcon::skipPrevious:
        return QStringLiteral("filled/skip_previous.svg");
    case CvIcon::skipNext:
        return QStringLiteral("filled/skip_next.svg");
    case CvIcon::editOutline:
        return QStringLiteral("outlined/edit.svg");
    case CvIcon::undo:
        return QStringLiteral("filled/undo.svg");
    case CvIcon::infoOutline:
        return QStringLiteral("outlined/info.svg");
    case CvIcon::arrowDropUp:
        return QStringLiteral("filled/arrow_drop_up.svg");
    case CvIcon::arrowDropDown:
        return QStringLiteral("filled/arrow_drop_down.svg");
    case CvIcon::densityLarge:
        return QStringLiteral("filled/density_large.svg");
    case CvIcon::densitySmall:
        return QStringLiteral("filled/density_small.svg");
    case CvIcon::play:
        return QStringLiteral("filled/play_arrow.svg");
    case CvIcon::stop:
        return QStringLiteral("filled/stop.svg");
    case CvIcon::arrowBack:
        return QStringLiteral("filled/arrow_back.svg");
    case CvIcon::visibility:
        return QStringLiteral("filled/visibility.svg");
    case CvIcon::unfoldMore:
        return QStringLiteral("filled/unfold_more.svg");
    case CvIcon::unfoldLess:
        return QStringLiteral("filled/unfold_less.svg");
    case CvIcon::timer:
        return QStringLiteral("outlined/timer.svg");
    case CvIcon::timerOff:
        return QStringLiteral("outlined/timer_off.svg");
    case CvIcon::backspace:
        return QStringLiteral("outlined/backspace.svg");
    case CvIcon::verticalAlignTop:
        return QStringLiteral("filled/vertical_align_top.svg");
    case CvIcon::verticalAlignBottom:
        return QStringLiteral("filled/vertical_align_bottom.svg");
    case CvIcon::repeat:
        return QStringLiteral("filled/repeat.svg");
    }
    // Reached just for a value outside the cases above. Leaving out a default label lets the
    // compiler warn when a new enumerator has no file.
    return {};
}

QString defaultIconFolder() {
    // The variable wins over the search and is taken unchecked; a wrong folder first shows as the
    // warning in rendererOf().
    const QString env = qEnvironmentVariable("CV_ICON_DIR");
    if (!env.isEmpty()) return env;
    QDir dir(QCoreApplication::applicationDirPath());
    // Tries the application's folder and up to three parents: from /a/b/c/bin that is /a/b/c/bin,
    // /a/b/c, /a/b and /a. One known icon serves as the probe, so an unrelated folder named icons
    // is passed over.
    for (int up = 0; up < 4; ++up) {
        if (QFileInfo(dir.filePath(QStringLiteral("icons/filled/close.svg"))).isFile())
            return dir.filePath(QStringLiteral("icons"));
        if (!dir.cdUp()) break;
    }
    return {};
}

void paintCvIcon(QPainter& painter, CvIcon icon, const QRectF& box, const QColor& color) {
    const qreal side = std::min(box.width(), box.height());
    // Written as a negated test so that a NaN side is turned away along with zero and negative
    // ones.
    if (!(side > 0)) return;
    // The largest centred square, so the icon is not distorted: a 30 x 20 box at the origin gives
    // a 20 px square starting at x = 5.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Drawn at the size it lands on the device, so it stays sharp when the view is zoomed.
    const QTransform device = painter.deviceTransform();
    // The length of the x unit vector on the device, which a rotation does not change: a scale of
    // 2 turned by 90 degrees has m11 = 0 and m12 = 2, and still gives 2.
    const qreal scale = std::hypot(device.m11(), device.m12());
    // Rounded up, so the image is shrunk slightly rather than enlarged: 16 px at scale 1.3 is 20.8
    // and gives 21. Beyond kMaxPixels the image is stretched to the square instead.
    const int pixels = std::clamp(static_cast<int>(std::ceil(side * scale)), 1, kMaxPixels);
    const QImage image = tinted(icon, pixels, color);
    if (image.isNull()) return;
    painter.save();
    // The image's whole pixels seldom match the square exactly, so drawImage usually resamples.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, image);
    painter.restore();
}

QPixmap cvIconPixmap(CvIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    // A size of 24 at ratio 1.5 gives 36 pixels; the lower bound keeps a size of 0 from asking for
    // an empty image.
    const int pixels = std::clamp(static_cast<int>(std::lround(size * devicePixelRatio)), 1, kMaxPixels);
    QPixmap pixmap = QPixmap::fromImage(tinted(icon, pixels, color));
    if (pixmap.isNull()) return pixmap;
    // Makes the 36 pixels count as 24 logical ones again. Where the clamp took effect the pixmap
    // comes out smaller than asked: 300 at ratio 2 is cut to 512 pixels, which is 256 logical
    // ones.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace cv
