#pragma once
// The help text as an outline: one file per interface language, topics indented by TABs, paragraphs
// and pictures one TAB deeper than their topic ("- text", "- bild: name.png"), optional explicit ids
// at the end of a topic line ("Tonart {#song-header/tonart}"). Parsing never fails: every
// irregularity becomes a problem with its line. The parsed outline is a plain value shared by every
// help window.

#include "settings/app_settings.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cv {

struct HelpBlock {
    enum class Kind { text, image };
    Kind kind = Kind::text;
    // The paragraph, or the picture's bare file name inside the help picture folder.
    QString text;

    bool isImage() const { return kind == Kind::image; }
    friend bool operator==(const HelpBlock&, const HelpBlock&) = default;
};

struct HelpNode {
    QString title;
    int depth = 0;
    std::optional<QString> explicitId;
    // The titles from the chapter down to this topic, joined with " > ".
    QString path;
    std::vector<HelpBlock> blocks;
    std::vector<std::shared_ptr<HelpNode>> children;

    // The explicit id, else the slugs of the path joined with "/".
    QString id() const;
    // The topic, then each child's flattened sequence in order.
    std::vector<const HelpNode*> flattened() const;
    // Whether the topic or a descendant holds a block (a picture counts).
    bool hasTextSomewhere() const;
};

struct HelpOutlineProblem {
    int line = 0; // 1-based; blank lines count
    QString message;
    QString text;
    // "Zeile <line>: <message>  (<text>)".
    QString toString() const;
};

struct HelpSearchHit {
    const HelpNode* node = nullptr;
    bool titleHit = false;
    // The title for a title hit, else the whole matching paragraph.
    QString snippet;
};

// A topic's title and paragraphs in lower case, as a search compares them.
struct HelpFoldedTopic {
    const HelpNode* node = nullptr;
    QString title;
    std::vector<QString> blocks; // by the node's blocks; a picture's stays null
};

struct HelpOutline {
    std::vector<std::shared_ptr<HelpNode>> roots;
    std::vector<HelpOutlineProblem> problems;
    // Every topic in outline order, folded once by parseHelpOutline: a keystroke's search compares only.
    std::vector<HelpFoldedTopic> folded;

    // Every topic in outline order: each chapter followed by its descendants depth first.
    std::vector<const HelpNode*> allNodes() const;
    // Title hits in outline order, then text hits; at most one hit per topic. Pictures are not
    // searched; an empty query finds nothing.
    std::vector<HelpSearchHit> search(const QString& query) const;
    // The first topic in outline order with the id, or null.
    const HelpNode* find(const QString& id) const;
};

HelpOutline parseHelpOutline(const QString& text);
// Each topic of `outline` with its texts in lower case, in outline order.
std::vector<HelpFoldedTopic> foldHelpOutline(const HelpOutline& outline);

// One part of a topic path as it stands in an id: lower case, runs of blanks and "/" as "-", only
// a–z, digits, "_", ".", "+", "-" and the German umlauts kept; a part made only of symbols spells
// them out ("?" → "fragezeichen", others as "u" and their hexadecimal code).
QString helpSlug(const QString& part);

// The key glyphs of the help text as the platform writes them: unchanged on macOS; elsewhere, inside
// backticks, "⌘⇧Z" becomes "Ctrl+Shift+Z" ("Strg+Umschalt+Z" in German) and "⌫" "Backspace", and the
// word "Cmd" becomes the control word everywhere.
QString helpKeysForPlatform(const QString& text, AppLanguage language, bool isMac);

// A paragraph as plain text the way a topic shows it: the backticks around keys dropped, a lone
// backtick without its partner kept.
QString helpShownText(const QString& text);

// The problem texts, fixed German in every interface language.
namespace helpproblem {
inline const QString spaceIndent = QStringLiteral("Einzug mit Leerzeichen statt Tab");
QString levelJump(int previous, int depth);
inline const QString textAtChapterLevel = QStringLiteral("Text auf Kapitel-Ebene, ohne Ast darüber");
inline const QString imageWithPath = QStringLiteral("Bild mit Pfad; nur der Dateiname gehört hierhin");
} // namespace helpproblem

} // namespace cv
