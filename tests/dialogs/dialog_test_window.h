#pragma once
// A shown window for the dialogs to open over, and helpers to find and click what they show.

#include "support/gui_app.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace cv::test {

// Runs posted work and deletes what was closed.
inline void settle() {
    runPosted();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct DialogWindow {
    // Answers are taken on this: it goes after the window, so no answer of a dialog that the
    // window's end dismissed reaches a test that is over.
    QObject guard;
    QWidget window;
    QWidget* below;

    DialogWindow() {
        window.resize(900, 700);
        below = new QWidget(&window);
        below->setFocusPolicy(Qt::StrongFocus);
        below->setGeometry(0, 0, 900, 700);
        window.show();
        window.activateWindow();
        below->setFocus();
        runPosted();
    }

    template <class W = QWidget> W* find(const QString& name) const { return window.findChild<W*>(name); }

    // A click on the veil beside the dialog.
    void clickBeside(const QString& layerName) {
        QWidget* layer = find(layerName);
        ASSERT_NE(layer, nullptr);
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
        settle();
    }
};

inline void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

inline QStringList labelTexts(const QWidget* root, const QString& name) {
    QStringList texts;
    for (const QLabel* l : root->findChildren<QLabel*>(name))
        texts << l->text();
    return texts;
}

} // namespace cv::test
