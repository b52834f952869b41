#include "export/pdf_layout.h"

#include "model/credit_text.h"
#include "platform/file_names.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// A real rounded to an int, half away from zero, saturating instead of overflowing.
int roundedInt(double value) {
    if (!(value == value)) return 0; // NaN
    const double r = std::round(value);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(r);
}

} // namespace

int pdfSliceHeight(int imageWidth) {
    return std::max(1, roundedInt(imageWidth * (kPdfImageBandHeight / kPdfPageWidth)));
}

int pdfContentExtent(double contentHeight, int imageWidth, int imageHeight) {
    const int extent = roundedInt(contentHeight * imageWidth / kPdfSheetLogicalWidth);
    return std::max(0, std::min(extent, imageHeight));
}

QList<PdfSlice> pdfSlices(const QList<double>& breakPositions, int extent, int sliceHeight, int imageWidth) {
    QList<PdfSlice> slices;
    const int S = std::max(1, sliceHeight);
    const int D = std::max(0, extent);
    if (breakPositions.size() < 2) {
        const int count = std::clamp((D + S - 1) / S, 1, kPdfMaxUnbrokenSlices);
        for (int i = 0; i < count; ++i) {
            const int top = i * S;
            slices.append({top, std::max(0, std::min(S, D - top))});
        }
        return slices;
    }

    // After this step: the break rows in ascending order, from 0 to the extent.
    QList<int> rows;
    rows.reserve(breakPositions.size() + 2);
    for (const double y : breakPositions)
        rows.append(std::clamp(roundedInt(y * imageWidth / kPdfSheetLogicalWidth), 0, D));
    std::sort(rows.begin(), rows.end());
    if (rows.first() > 0) rows.prepend(0);
    if (rows.last() < D) rows.append(D);

    // Greedy packing: a slice grows from break to break while it fits. A span between two breaks
    // that is taller than a slice is cut into slices of the full height first, so that no page
    // image has to hold more rows than it can.
    int start = rows.first();
    int candidate = rows.first();
    const auto cutTallSpanUpTo = [&](int p) {
        while (p - start > S) {
            slices.append({start, S});
            start += S;
        }
        candidate = p;
    };
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const int p = rows[i];
        if (p - start <= S) {
            candidate = p;
            continue;
        }
        if (candidate > start) {
            slices.append({start, candidate - start});
            start = candidate;
        }
        cutTallSpanUpTo(p);
    }
    if (start < D) slices.append({start, (candidate > start ? candidate : D) - start});
    if (slices.isEmpty()) slices.append({0, 0}); // an empty sheet still makes one (white) page
    return slices;
}

QString pdfDateText(const QDate& date) {
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString pdfFooterLeftText(const QString& dateText, const std::optional<QString>& baseName) {
    if (!baseName || baseName->isEmpty()) return dateText;
    return dateText + QStringLiteral("  \u00B7  ") + *baseName;
}

std::optional<PdfHeaderText> pdfHeaderText(bool showTitleAndComposer, const QString& title,
                                           const QString& composer) {
    PdfHeaderText text{creditOnOneLine(title).trimmed(), creditOnOneLine(composer).trimmed()};
    if (!showTitleAndComposer || (text.title.isEmpty() && text.composer.isEmpty())) return std::nullopt;
    return text;
}

QString pdfSuggestedFileName(const QString& title) {
    return safeFileBaseName(title) + QStringLiteral(".pdf");
}

} // namespace cv
