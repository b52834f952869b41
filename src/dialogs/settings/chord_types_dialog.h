#pragma once
// The reference list of the chord forms the chord input takes, grouped by kind: fixed example forms
// (the same in every language) beside a short explanation. Nothing in it is computed or changed.

#include "i18n/cv_strings.h"

#include <QString>
#include <QWidget>
#include <vector>

namespace cv {

struct ChordTypesEntry {
    bool section = false; // a section title, else an example row
    QString examples;     // the forms of a row, two spaces apart; empty for a title
    QString text;         // the title or the explanation
};

// The 9 titles and 34 rows in order.
std::vector<ChordTypesEntry> chordTypesContent(const CvStrings& strings);

// Opens the list over the window of `context`; a click beside it or its Close button closes it.
void showChordTypesDialog(QWidget* context, const CvStrings& strings);

} // namespace cv
