#pragma once
// Where a shot of the program's window shows its parts: the first staff and line of the page, the
// controls beside them, the toolbar's glyphs, a question's card, panel, buttons and field, the menu
// bar's titles, the help marker; found from the pictures' colours and shapes, so that every click lands
// where the picture shows its target.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

namespace cv::x11test {

struct FoundStaff {
    int left = 0;
    int right = 0;
    int middle = 0;
    int lineGap = 9; // at the window's zoom
};
inline std::optional<FoundStaff> firstStaff(const QImage& shot) {
    // Rows crossed by a long run of the staff's grey (#999999, or its anti-aliased halves).
    const auto greyish = [](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        return r == g && g == b && r >= 0x90 && r <= 0xD8;
    };
    // Each bar draws its own piece of the lines: the first long run of a row is the first bar's.
    QList<std::pair<int, std::pair<int, int>>> rows; // y, (first x, last x) of the first long run
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0, start = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && greyish(shot.pixel(x, y))) {
                if (run++ == 0) start = x;
                continue;
            }
            if (run >= 100) { // the middle line may be cut by a whole rest
                rows.append({y, {start, start + run - 1}});
                break;
            }
            run = 0;
        }
    }
    // Five lines nine pixels apart (a line may spread over two rows).
    for (int i = 0; i < rows.size(); ++i) {
        QList<int> lines{rows[i].first};
        for (int j = i + 1; j < rows.size() && lines.size() < 5; ++j) {
            const int gap = rows[j].first - lines.last();
            if (gap >= 7 && gap <= 10) lines << rows[j].first;
            if (gap > 10) break;
        }
        if (lines.size() == 5)
            return FoundStaff{rows[i].second.first, rows[i].second.second, lines[2],
                              (lines[4] - lines[0] + 2) / 4};
    }
    return std::nullopt;
}

// Where the picture shows its parts: long grey rows, blobs of a colour, the card of a question.
inline bool greyBelow(QRgb p, int most) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::max({r, g, b}) <= most && std::abs(r - g) <= 6 && std::abs(g - b) <= 6;
}

// The first line of the page: the rows of the top and bottom edges of its bar row and where they run
// (the bar row's frame is the only grey line as long as half the window).
struct FoundLine {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
inline std::optional<FoundLine> firstLine(const QImage& shot) {
    // Counted, not as one run: the start triangle and the bars' badges cover pieces of the edges.
    QList<std::pair<int, std::pair<int, int>>> rows;
    for (int y = 0; y < shot.height() && rows.size() < 2; ++y) {
        int count = 0, first = -1, last = -1;
        for (int x = 0; x < shot.width(); ++x) {
            if (!greyBelow(shot.pixel(x, y), 0xB4)) continue;
            ++count;
            if (first < 0) first = x;
            last = x;
        }
        if (count < shot.width() / 2) continue;
        if (rows.isEmpty() || y > rows.last().first + 1) rows.append({y, {first, last}});
    }
    if (rows.size() < 2) return std::nullopt;
    return FoundLine{rows[1].second.first, rows[1].second.second, rows[0].first, rows[1].first};
}

// The centres of the blobs of pixels that `inside` accepts in `area`, from left to right (a blob: the
// pixels of a run of neighbouring columns that hold any).
inline QList<QPoint> blobsAcross(const QImage& shot, const QRect& area,
                                 const std::function<bool(QRgb)>& inside) {
    QList<QPoint> centres;
    qint64 sx = 0, sy = 0, n = 0;
    const QRect a = area.intersected(shot.rect());
    for (int x = a.left(); x <= a.right() + 1; ++x) {
        qint64 column = 0;
        if (x <= a.right()) {
            for (int y = a.top(); y <= a.bottom(); ++y) {
                if (!inside(shot.pixel(x, y))) continue;
                sx += x;
                sy += y;
                ++column;
            }
        }
        n += column;
        if (column == 0 && n > 0) {
            centres << QPoint(int(sx / n), int(sy / n));
            sx = sy = n = 0;
        }
    }
    return centres;
}

// The line's "−" control: the right one of the two small controls below the right end of its bar row.
inline std::optional<QPoint> pushDownControl(const QImage& shot, const FoundLine& line) {
    const QList<QPoint> glyphs = blobsAcross(shot, QRect(line.right - 60, line.bottom + 2, 61, 24),
                                             [](QRgb p) { return greyBelow(p, 0x90); });
    if (glyphs.size() != 2) return std::nullopt;
    return glyphs.last();
}

// The song header beside the first line: the clef, time signature and key name left of its bar row;
// the mark nearest the line (the song toolbar's column stands further left).
inline std::optional<QPoint> songHeader(const QImage& shot, const FoundLine& line) {
    const QList<QPoint> marks = blobsAcross(shot, QRect(0, line.top, line.left - 4, line.bottom - line.top),
                                            [](QRgb p) { return greyBelow(p, 0x90); });
    if (marks.isEmpty()) return std::nullopt;
    return marks.last();
}

// The lowest button of the song toolbar at the window's left edge (the text tool): its label is the
// lowest ink in the column, its icon the ink above the gap over the label.
inline std::optional<QPoint> lowestSongToolButton(const QImage& shot, int top) {
    const auto inkRow = [&](int y, int* left, int* right) {
        *left = -1;
        for (int x = 4; x < 68; ++x)
            if (qGray(shot.pixel(x, y)) < 0x80) {
                if (*left < 0) *left = x;
                *right = x;
            }
        return *left >= 0;
    };
    int left = 0, right = 0;
    int y = shot.height() - 30; // above the status line
    while (y > top && !inkRow(y, &left, &right))
        --y; // up to the label
    while (y > top && inkRow(y, &left, &right))
        --y; // across it
    while (y > top && !inkRow(y, &left, &right))
        --y; // up to the icon
    const int iconBottom = y;
    int iconLeft = left, iconRight = right;
    while (y > top && inkRow(y, &left, &right)) {
        iconLeft = std::min(iconLeft, left);
        iconRight = std::max(iconRight, right);
        --y;
    }
    if (y <= top) return std::nullopt;
    return QPoint((iconLeft + iconRight) / 2, (y + 1 + iconBottom) / 2);
}

// Blank paper well below the song's last line at column x: 120 px under the lowest ink there.
inline std::optional<QPoint> paperBelowTheLines(const QImage& shot, int x, int top) {
    int lowest = -1;
    for (int y = top; y < shot.height() - 60; ++y)
        if (qGray(shot.pixel(x, y)) < 0xC0) lowest = y;
    if (lowest < 0 || lowest + 120 >= shot.height() - 60) return std::nullopt;
    return QPoint(x, lowest + 120);
}

// The accent blue of the toolbar's active glyphs.
inline bool accentBlue(QRgb p) {
    return qBlue(p) - qRed(p) > 100 && qBlue(p) - qGreen(p) > 60;
}

// The play button: the first accent-blue glyph from the left in the toolbar above the page.
inline std::optional<QPoint> playButton(const QImage& shot, const FoundLine& line) {
    const QList<QPoint> glyphs = blobsAcross(shot, QRect(0, 0, shot.width() / 4, line.top / 2), accentBlue);
    if (glyphs.isEmpty()) return std::nullopt;
    return glyphs.first();
}

// The card of a question that lies over the window: the light area between the darkened window's
// edges.
inline QRect questionCard(const QImage& shot) {
    const auto light = [](QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) >= 0xE0; };
    QRect card;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && light(shot.pixel(x, y))) {
                ++run;
                continue;
            }
            // Neither a line of text nor the window's status line, which spans the whole width.
            if (run >= 200 && run < shot.width() * 3 / 4) card |= QRect(x - run, y, run, 1);
            run = 0;
        }
    }
    // A question's card is small beside the window; a page without a question has no card.
    if (card.width() > shot.width() / 2 || card.height() > shot.height() / 2) return {};
    return card;
}

// The runs of at least `shortest` pixels of row `y` within `card` that stand apart from the card's own
// colour.
inline QList<std::pair<int, int>> runsAcrossCard(const QImage& shot, const QRect& card, int y, int shortest) {
    const QRgb ground = shot.pixel(card.left() + 6, card.center().y());
    const auto differs = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(ground)) > 12 || std::abs(qGreen(p) - qGreen(ground)) > 12 ||
               std::abs(qBlue(p) - qBlue(ground)) > 12;
    };
    QList<std::pair<int, int>> runs;
    int run = 0;
    for (int x = card.left(); x <= card.right() + 1; ++x) {
        if (x <= card.right() && differs(shot.pixel(x, y))) {
            ++run;
            continue;
        }
        if (run >= shortest) runs.append({x - run, x - 1});
        run = 0;
    }
    return runs;
}

// The buttons on `card`, from left to right: the first row below the card's middle holding the most
// runs unlike the card's own colour, one per button (its edge or fill).
inline QList<QPoint> buttonsOn(const QImage& shot, const QRect& card) {
    if (card.isEmpty()) return {};
    QList<std::pair<int, int>> most;
    int firstRow = -1, lastRow = -1;
    for (int y = card.center().y(); y <= card.bottom(); ++y) {
        const QList<std::pair<int, int>> runs = runsAcrossCard(shot, card, y, 30);
        if (runs.size() > most.size()) {
            most = runs;
            firstRow = lastRow = y;
        } else if (runs.size() == most.size() && !runs.isEmpty()) {
            lastRow = y;
        }
    }
    QList<QPoint> buttons;
    for (const auto& [from, to] : most)
        buttons << QPoint((from + to) / 2, (firstRow + lastRow) / 2);
    return buttons;
}

// The buttons of the question that lies over the window, from left to right.
inline QList<QPoint> questionButtons(const QImage& shot) {
    return buttonsOn(shot, questionCard(shot));
}

// The middle of the question's text field: between the first two edges, from the card's top, that run
// across more than half the card.
inline std::optional<QPoint> questionField(const QImage& shot) {
    const QRect card = questionCard(shot);
    if (card.isEmpty()) return std::nullopt;
    std::optional<std::pair<int, int>> top;
    int topRow = 0;
    for (int y = card.top() + 4; y <= card.bottom(); ++y) {
        for (const auto& run : runsAcrossCard(shot, card, y, card.width() / 2)) {
            if (!top) {
                top = run;
                topRow = y;
            } else if (y > topRow + 8) {
                return QPoint((top->first + top->second) / 2, (topRow + y) / 2);
            }
        }
    }
    return std::nullopt;
}

// Dark ink: text and glyphs, not the grey rules of the page nor the light fills.
inline bool ink(QRgb p) {
    return qGray(p) <= 0x90;
}

// The bands of rows in `area` that hold a pixel `inside` accepts, from top to bottom, each at least
// `tall` rows high (a rule of a row or two is no text).
inline QList<std::pair<int, int>> rowBands(const QImage& shot, const QRect& area,
                                           const std::function<bool(QRgb)>& inside, int tall = 5) {
    QList<std::pair<int, int>> bands;
    const QRect a = area.intersected(shot.rect());
    int start = -1;
    for (int y = a.top(); y <= a.bottom() + 1; ++y) {
        bool any = false;
        for (int x = a.left(); y <= a.bottom() && x <= a.right() && !any; ++x)
            any = inside(shot.pixel(x, y));
        if (any && start < 0) start = y;
        if (!any && start >= 0) {
            if (y - start >= tall) bands.append({start, y - 1});
            start = -1;
        }
    }
    return bands;
}

// The words in `area` from left to right: runs of columns holding a pixel `inside` accepts, with gaps of
// at most `gap` columns inside a word.
inline QList<QRect> wordsAcross(const QImage& shot, const QRect& area,
                                const std::function<bool(QRgb)>& inside, int gap = 5) {
    QList<QRect> words;
    const QRect a = area.intersected(shot.rect());
    int start = -1, lastInk = -1;
    for (int x = a.left(); x <= a.right() + gap + 1; ++x) {
        bool any = false;
        for (int y = a.top(); x <= a.right() && y <= a.bottom() && !any; ++y)
            any = inside(shot.pixel(x, y));
        if (any) {
            if (start < 0) start = x;
            lastInk = x;
        } else if (start >= 0 && x - lastInk > gap) {
            words << QRect(QPoint(start, a.top()), QPoint(lastInk, a.bottom()));
            start = -1;
        }
    }
    return words;
}

// The centres of the menu bar's titles from left to right: the words of the first band of ink from
// the window's top.
inline QList<QPoint> menuBarTitles(const QImage& shot) {
    const QList<std::pair<int, int>> bands =
        rowBands(shot, QRect(0, 0, shot.width(), shot.height() / 8), ink);
    if (bands.isEmpty()) return {};
    QList<QPoint> titles;
    for (const QRect& word :
         wordsAcross(shot, QRect(0, bands[0].first, shot.width(), bands[0].second - bands[0].first + 1), ink))
        titles << word.center();
    return titles;
}

// The bands of neighbouring rows above row `above` in which two pictures differ, from top to bottom.
inline QList<std::pair<int, int>> rowsThatDiffer(const QImage& a, const QImage& b, int above) {
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < std::min({a.height(), b.height(), above}); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) <=
                48)
                continue;
            if (!bands.isEmpty() && bands.last().second >= y - 2)
                bands.last().second = y;
            else
                bands.append({y, y});
            break;
        }
    }
    return bands;
}

// The marker's gold (0xD4A02A and its anti-aliased edges on light ground).
inline bool golden(QRgb p) {
    return qRed(p) > 180 && qGreen(p) > 130 && qGreen(p) < 190 && qBlue(p) < 90;
}

// The box of the golden pixels inside `area`; empty when there are none.
inline QRect goldenBox(const QImage& image, const QRect& area) {
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (golden(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The share of every second pixel of `picture` that the shot shows at `at` within `tolerance`.
inline double sampledShare(const QImage& shot, const QImage& picture, QPoint at, int tolerance) {
    qint64 same = 0, all = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QPoint s = at + QPoint(x, y);
            if (!shot.rect().contains(s)) return 0;
            const QRgb p = shot.pixel(s), q = picture.pixel(x, y);
            ++all;
            same += std::abs(qRed(p) - qRed(q)) <= tolerance &&
                    std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                    std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    return all ? double(same) / double(all) : 0;
}

// How well a help picture with the golden marker in it stands in `area` of the shot: the shot's
// golden blob gives the scale and place the browser drew it at, a small search around them the best
// agreement.
inline double helpPictureShare(const QImage& shot, const QRect& area, const QString& file) {
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    const QRect own = goldenBox(picture, picture.rect());
    const QRect shown = goldenBox(shot, area);
    if (picture.isNull() || own.isEmpty() || shown.isEmpty()) return 0;
    const double guess = double(shown.height()) / own.height();
    double best = 0;
    for (double scale = guess * 0.92; scale <= guess * 1.08; scale += guess * 0.01) {
        const QImage scaled =
            picture.scaled(qRound(picture.width() * scale), qRound(picture.height() * scale),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QPointF ownCentre = QPointF(own.center()) * scale;
        const QPoint origin = (QPointF(shown.center()) - ownCentre).toPoint();
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                best = std::max(best, sampledShare(shot, scaled, origin + QPoint(dx, dy), 28));
    }
    return best;
}

// A chord block's fill (a light blue-grey).
inline bool chordBlockFill(QRgb p) {
    return qBlue(p) - qRed(p) >= 14 && qRed(p) >= 160 && qRed(p) <= 235;
}

// The middle of the first bar's chord block from row `top` down: the first row with a long run of
// the block's fill, then down that run's column to the block's lower edge.
inline std::optional<QPoint> firstChordBlock(const QImage& shot, int top) {
    for (int y = top; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = chordBlockFill(shot.pixel(x, y)) ? run + 1 : 0;
            if (run < 120) continue;
            const int column = x - 60;
            int bottom = y;
            while (bottom + 1 < shot.height() && chordBlockFill(shot.pixel(column, bottom + 1)))
                ++bottom;
            if (bottom - y < 12) break;
            return QPoint(column, (y + bottom) / 2);
        }
    }
    return std::nullopt;
}

// The toolbar's glyphs along the play button's row, from left to right: its dark glyphs and the
// accent-blue buttons, each a run of columns (the play button is the second, the loop switch the
// fourth).
inline QList<QRect> toolbarGlyphs(const QImage& shot, const QPoint& play) {
    return wordsAcross(shot, QRect(0, play.y() - 8, shot.width() / 4, 17),
                       [](QRgb p) { return ink(p) || accentBlue(p); });
}

// The panel of the question over the window: the box of the colour found at the window's centre
// (the veil darkens everything else).
inline QRect questionPanel(const QImage& shot) {
    const QRgb panel = shot.pixel(shot.width() / 2, shot.height() / 2);
    QRect box;
    for (int y = 40; y < shot.height() - 20; ++y)
        for (int x = 150; x < shot.width() - 150; ++x)
            if (shot.pixel(x, y) == panel) box |= QRect(x, y, 1, 1);
    return box;
}

// The y of each horizontal line drawn across the panel's content (the borders of its rows and tiles),
// from the top: rows where the panel's colour is broken near both content edges and in the middle.
inline QList<int> linesAcross(const QImage& shot, const QRect& panel) {
    const QRgb bg = shot.pixel(panel.center());
    const int xs[] = {panel.left() + 28, panel.center().x(), panel.right() - 28};
    QList<int> lines;
    for (int y = panel.top() + 4; y < panel.bottom() - 4; ++y) {
        bool across = true;
        for (int x : xs)
            across = across && shot.pixel(x, y) != bg;
        if (across && (lines.isEmpty() || lines.last() < y - 1)) lines << y;
    }
    return lines;
}

} // namespace cv::x11test
