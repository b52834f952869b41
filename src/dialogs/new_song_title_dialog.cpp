/*
 * Builds the title question as a modal panel and turns whatever ends it into one complete answer.
 * The strings are read into a plain struct first, the panel builder wires the field, tick box and
 * buttons around three small lambdas, and the modal's optional reply is flattened before it
 * reaches the caller. Continue, Return in the field and the modal's Enter run the same lambda, so
 * the rule on empty titles sits in one place. The tick box is read at the moment of closing, and
 * its state travels with a cancelled question too.
 */
#include "dialogs/new_song_title_dialog.h"

#include "i18n/cv_strings.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kTitleMaxWidth = 360;
constexpr int kTitlePadding = 20;

// The shared check-box look: filled and ticked while checked, outlined otherwise.
class TickBox : public QAbstractButton {
  public:
    // Without a focus policy the box is skipped by Tab, and a click on it leaves the text cursor
    // in the title field.
    explicit TickBox(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(16, 16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 1.5 turns the 16 by 16 widget into a 13 by 13 box from 1.5 to 14.5, which
        // leaves room for the antialiased outline inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(CvColors::checkboxSide(isChecked()));
        p.setBrush(isChecked() ? CvColors::checkboxFill() : QColor(Qt::transparent));
        p.drawRoundedRect(box, 2, 2);
        if (!isChecked()) return;
        QPen tick(CvColors::text(), 1.6);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        // The tick's corners are fractions of the box, so it scales with it. For the 13 by 13 box
        // they land at about (4.4, 8.3), (7.0, 10.9) and (11.6, 5.1): a short stroke down, then a
        // long one up to the right.
        const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        const QPointF b(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        const QPointF c(box.left() + box.width() * 0.78, box.top() + box.height() * 0.28);
        p.drawPolyline(QList<QPointF>{a, b, c});
    }
};

// The keep-asking row: a click anywhere on it, the label included, flips the box.
class KeepAskingRow : public QWidget {
  public:
    KeepAskingRow(const QString& label, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("NewSongTitleKeepAsking"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        box_ = new TickBox(this);
        box_->setObjectName(QStringLiteral("NewSongTitleKeepAskingBox"));
        // The row starts ticked, so an answer given without touching it keeps the question
        // switched on.
        box_->setChecked(true);
        auto* text = new QLabel(label, this);
        text->setObjectName(QStringLiteral("NewSongTitleKeepAskingLabel"));
        text->setFont(CvTextStyles::uiFont(12));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(CvColors::text().name(QColor::HexArgb)));
        text->setWordWrap(true);
        row->addWidget(box_);
        row->addWidget(text, 1);
    }
    QAbstractButton* box() const { return box_; }

  protected:
    // Receives releases that the children leave unhandled, such as those on the plain label. The
    // box is a button and handles its own clicks, so a click on it flips it once, not twice. The
    // position test drops a press that was dragged off the row before the release.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            box_->setChecked(!box_->isChecked());
    }

  private:
    TickBox* box_;
};

// The texts of the question, read once when it is asked.
struct NewSongTitleTexts {
    QString heading;
    QString hint;
    QString keepAsking;
    QString cancel;
    QString next;
};

// The title field in the dialogs' field look.
QLineEdit* newSongTitleField(const QString& hint, QWidget* panel) {
    auto* field = new QLineEdit(panel);
    field->setObjectName(QStringLiteral("NewSongTitleField"));
    field->setPlaceholderText(hint);
    field->setFont(CvTextStyles::uiFont(12));
    // HexArgb writes each colour as #AARRGGBB, which style sheets accept, so a translucent theme
    // colour keeps its alpha.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                       " padding: 5px 8px; } QLineEdit:focus { border-color: %4; }")
            .arg(CvColors::appBg().name(QColor::HexArgb), CvColors::text().name(QColor::HexArgb),
                 CvColors::borderMid().name(QColor::HexArgb), CvColors::accent().name(QColor::HexArgb)));
    // The style sheet above sets no placeholder colour, so it goes in through the palette.
    // Starting from the field's own palette leaves the other roles as they were.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, CvColors::textTertiary());
    field->setPalette(palette);
    return field;
}

// The heading, the title field, the keep-asking box and the buttons; Continue only with a title.
QWidget* newSongTitlePanel(const NewSongTitleTexts& texts, const ModalReply<NewSongTitleAnswer>& reply) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("NewSongTitlePanel"));
    panel->setMaximumWidth(kTitleMaxWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(kTitlePadding, kTitlePadding, kTitlePadding, kTitlePadding);
    layout->setSpacing(0);

    auto* title = new QLabel(texts.heading, panel);
    title->setObjectName(QStringLiteral("NewSongTitleHeading"));
    QFont font = CvTextStyles::uiFont(13);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(CvColors::text().name(QColor::HexArgb)));
    layout->addWidget(title);
    layout->addSpacing(12);

    QLineEdit* field = newSongTitleField(texts.hint, panel);
    layout->addWidget(field);
    layout->addSpacing(10);

    auto* row = new KeepAskingRow(texts.keepAsking, panel);
    layout->addWidget(row);
    layout->addSpacing(18);

    // Reads the field anew on each call, so the button state and the answer follow the same rule:
    // "  Waltz " counts as "Waltz", and blanks alone count as no title.
    auto trimmed = [field] { return field->text().trimmed(); };
    // The single way out for both buttons and Enter. It holds a copy of the reply, because the
    // parameter is a reference and the lambdas run long after this function has returned.
    auto close = [reply, row](std::optional<QString> titel) {
        reply.answer(NewSongTitleAnswer{std::move(titel), row->box()->isChecked()});
    };
    // Enter does not pass through the button, so its disabled state cannot stop an empty title.
    // The check is therefore repeated here, and with nothing but blanks the dialog just stays
    // open.
    auto weiter = [trimmed, close] {
        if (const QString t = trimmed(); !t.isEmpty()) close(t);
    };

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancelButton = new CvDialogButton(
        texts.cancel, [close] { close(std::nullopt); }, false, panel);
    cancelButton->setObjectName(QStringLiteral("NewSongTitleCancel"));
    auto* nextButton = new CvDialogButton(texts.next, weiter, true, panel);
    nextButton->setObjectName(QStringLiteral("NewSongTitleContinue"));
    // The field starts empty and has sent no textChanged yet, so the button has to be disabled by
    // hand once.
    nextButton->setEnabled(false);
    buttons->addWidget(cancelButton);
    buttons->addWidget(nextButton);
    layout->addLayout(buttons);

    QObject::connect(field, &QLineEdit::textChanged, nextButton,
                     [nextButton, trimmed] { nextButton->setEnabled(!trimmed().isEmpty()); });
    QObject::connect(field, &QLineEdit::returnPressed, panel, weiter);
    reply.onEnter(weiter);
    field->setFocus();
    return panel;
}

} // namespace

AsyncResult<NewSongTitleAnswer> showNewSongTitleDialog(QWidget* context, const CvStrings& strings) {
    ModalOptions options;
    options.dismissible = false;
    options.frameRadius = 8;
    options.name = QStringLiteral("NewSongTitle");
    // Copied into values now, so that the panel builder captures the texts and keeps no reference
    // to the strings object.
    const NewSongTitleTexts texts{strings.newSongTitleDialogTitle(), strings.newSongTitleField(),
                                  strings.askTitleOnNewSongLabel(), strings.lyricsFlyoutCancel(),
                                  strings.newSongTitleContinue()};
    AsyncCompleter<NewSongTitleAnswer> completer;
    showModal<NewSongTitleAnswer>(
        context,
        [texts](const ModalReply<NewSongTitleAnswer>& reply) { return newSongTitlePanel(texts, reply); },
        options)
        .then([completer](const std::optional<NewSongTitleAnswer>& answer) mutable {
            // An end without an answer becomes the default answer, no title and keep asking, so
            // callers need not tell a missing answer from a cancelled one.
            completer.complete(answer.value_or(NewSongTitleAnswer{}));
        });
    return completer.result();
}

} // namespace cv
