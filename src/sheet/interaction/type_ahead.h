#pragma once
// Keys typed between a click that opens a text field and the moment that field has the focus. The
// field appears a frame or two after the click (the page is built again, then the field is focused);
// a musician who clicks and types at once must not have the first letters taken by the sheet's keys.
// The page holds every key of that time, in order, and hands them to the field when it opens; a
// field that does not come in time gives them back to the page.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace cv {

struct HeldKey {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
    friend bool operator==(const HeldKey&, const HeldKey&) = default;
};

// The field on its way: a chord field in a bar, at the beat where its block starts; the editor of a
// free text, by the text's id; the field of a bar's section label.
struct AwaitedField {
    enum class Kind { chord, freeText, sectionLabel };
    int bar = 0;
    double startBeat = 0;
    QString freeTextId;
    Kind kind = Kind::chord;
    bool matches(const AwaitedField& other) const;
};

class TypeAhead {
  public:
    // Frames the field may take to open (the build, then its focus) before the keys go back.
    static constexpr int kFramesToOpen = 6;

    // A field is on its way. Keys held for an earlier one that never came go back first.
    QList<HeldKey> await(AwaitedField field);
    bool awaiting() const { return awaited_.has_value(); }
    // Holds a key while a field is awaited; false when none is.
    bool hold(const HeldKey& key);
    // The field opened: the keys typed since the click, in order. Another field takes nothing and the
    // awaited one is still waited for.
    std::optional<QList<HeldKey>> fieldOpened(const AwaitedField& field);
    // A frame ended: the keys to give back to the page when the field did not come in time.
    std::optional<QList<HeldKey>> frameEnded();

  private:
    QList<HeldKey> release();

    std::optional<AwaitedField> awaited_;
    QList<HeldKey> held_;
    int framesLeft_ = 0;
};

} // namespace cv
