/*
 * Assembles the popup that asks for a section label and hands the answer back asynchronously.
 * openSectionLabelPopup lists the named rows and gives the generic popup menu two builders, one
 * for the letter buttons above the rows and one for the text field below them. Both widgets
 * receive a choose callback that takes a string, so a tapped letter and typed text end up as the
 * same kind of result as a chosen row.
 */
#include "shell/section_label_popup.h"

#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_text_style.h"
#include "widgets/popups.h"
#include "widgets/text_paint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace cv {

SectionLetterButton::SectionLetterButton(QString letter, std::function<void(const QString&)> onTap,
                                         QWidget* parent)
    : TapTile(
          [this, onTap = std::move(onTap)] {
              // The base class is constructed before letter_, so the handler reads the member at
              // tap time through this instead of capturing its value here.
              if (onTap) onTap(letter_);
          },
          parent),
      letter_(std::move(letter)) {
    setFixedSize(24, 24);
    setObjectName(QStringLiteral("SectionLetter-") + letter_);
}

void SectionLetterButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = hovered() ? CvColors::accent() : CvColors::textSecondary();
    const double width = hovered() ? 1.4 : 1.0;
    p.setPen(QPen(hovered() ? CvColors::accent() : CvColors::accentBorder(), width));
    p.setBrush(hovered() ? QBrush(CvColors::accentLight()) : QBrush(Qt::NoBrush));
    // The outline is inset by half its pen width, since a pen paints to both sides of its path: at
    // 1.4 px the path lies 0.7 px inside and the stroke ends at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
    const CvTextStyle style{.color = ink, .size = 11, .lineHeight = 1.0, .weight = 600};
    const double w = textWidth(letter_, style);
    // Centres the letter by its measured width: one that is 8 px wide starts at x = (24 - 8) / 2 =
    // 8.
    paintTextLine(p, letter_, style, QPointF((24 - w) / 2, (24 - style.lineBox()) / 2));
}

SectionInputFooter::SectionInputFooter(std::function<void(const QString&)> choose, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(field_);
    field_->setObjectName(QStringLiteral("SectionLabelField"));
    field_->setFixedHeight(24);
    field_->setFont(CvTextStyles::uiFont(11));
    field_->setPlaceholderText(QStringLiteral("Eigenes Label…"));
    const QColor fill = CvColors::overlay(0.06);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                       " padding: 4px 6px; } QLineEdit:focus { border-color: %4; }")
            .arg(fill.name(QColor::HexArgb), CvColors::text().name(), CvColors::borderMid().name(),
                 CvColors::accent().name()));
    // The placeholder has a palette role of its own, apart from the text colour that the style
    // sheet sets.
    QPalette pal = field_->palette();
    pal.setColor(QPalette::PlaceholderText, CvColors::textTertiary());
    field_->setPalette(pal);
    choose_ = std::move(choose);
    field_->installEventFilter(this);
}

bool SectionInputFooter::eventFilter(QObject* watched, QEvent* e) {
    // Enter is the field's own: it never reaches the menu, which would close without a choice.
    if (watched == field_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString text = field_->text().trimmed();
            // Blank input such as two spaces trims to nothing and chooses nothing, yet the key is
            // consumed all the same, so the user can go on typing.
            if (!text.isEmpty() && choose_) choose_(text);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

AsyncResult<std::optional<QString>>
openSectionLabelPopup(QWidget* context, QPoint windowPos,
                      std::function<void(std::function<void()>)> onReady) {
    std::vector<CvMenuEntry<QString>> rows{CvMenuEntry<QString>::divider()};
    for (const char* name : {"Intro", "Vers", "Bridge", "Chorus", "Coda"})
        rows.push_back({.value = QString::fromLatin1(name), .label = QString::fromLatin1(name)});
    rows.push_back(CvMenuEntry<QString>::divider());
    CvPopupOptions<QString> options;
    // The same letter that the toolbar's table gives to the section button.
    options.altDismissKey = Qt::Key_A;
    options.onReady = std::move(onReady);
    options.headerBuilder = [](std::function<void(const QString&)> choose,
                               std::function<void()>) -> QWidget* {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("SectionLetterRow"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 4, 6, 2);
        layout->setSpacing(4);
        // Each button keeps its own copy of choose, so the callback must not be moved away inside
        // the loop.
        for (const char* letter : {"A", "B", "C", "D", "E"})
            layout->addWidget(new SectionLetterButton(QString::fromLatin1(letter), choose, row));
        layout->addStretch();
        return row;
    };
    options.footerBuilder = [](std::function<void(const QString&)> choose) -> QWidget* {
        return new SectionInputFooter(std::move(choose));
    };
    return CvPopupMenu::show<QString>(context, rows, windowPos, CvSurface::chrome(), options);
}

} // namespace cv
