/*
 * Turns the tab-indented help text into a tree of topics and answers lookups and searches on that
 * tree. The parser goes through the lines once, keeps the path of open topics on a stack, notes
 * irregular lines as problems and goes on, then folds the finished tree to lower case for
 * searching. Ids are not stored but worked out on request, from the explicit id or from the slugs
 * of the path. Search hits and folded topics hold plain pointers into nodes owned by the outline's
 * shared pointers, so some copy of the outline must stay alive while they are used.
 */
#include "dialogs/help/model/help_outline.h"

#include <QRegularExpression>
#include <QStringList>

namespace cv {

namespace {

// The parser joins titles with this string and id() splits the path at it again, so both sides
// have to use the same one.
const QString kPathJoin = QStringLiteral(" > ");

// Puts a topic before its children, which is the outline order that find() and the search results
// rely on.
void appendFlattened(const HelpNode& node, std::vector<const HelpNode*>& out) {
    out.push_back(&node);
    for (const auto& child : node.children)
        appendFlattened(*child, out);
}

// Picks the branch helpSlug takes. It expects lower-case input, since capitals are not recognised.
// Signs such as "+" do not count, so a part of just "+" is spelled out as "plus".
bool hasSlugLetter(const QString& s) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ä' || u == u'ö' || u == u'ü' ||
            u == u'ß')
            return true;
    }
    return false;
}

// A sign without a word of its own gets its hexadecimal code: "!" is 0x21 and becomes "u21".
QString symbolWord(char16_t u) {
    switch (u) {
    case u'#':
        return QStringLiteral("raute");
    case u'?':
        return QStringLiteral("fragezeichen");
    case u'.':
        return QStringLiteral("punkt");
    case u',':
        return QStringLiteral("komma");
    case u':':
        return QStringLiteral("doppelpunkt");
    case u'+':
        return QStringLiteral("plus");
    case u'-':
        return QStringLiteral("minus");
    case u'/':
        return QStringLiteral("slash");
    case u'*':
        return QStringLiteral("stern");
    case u'=':
        return QStringLiteral("gleich");
    default:
        return QStringLiteral("u") + QString::number(u, 16);
    }
}

// Counting stops at the first character that is not a TAB, so TABs after a space add no depth.
int leadingTabs(const QString& line) {
    int n = 0;
    while (n < line.size() && line[n] == QLatin1Char('\t'))
        ++n;
    return n;
}

} // namespace

// An explicit id is returned as written, without slugging. Otherwise the path "Song-Header >
// Tonart" gives "song-header/tonart". helpSlug leaves no "/" in a part, so in a derived id the "/"
// separates levels and nothing else.
QString HelpNode::id() const {
    if (explicitId) return *explicitId;
    QStringList slugs;
    for (const QString& part : path.split(kPathJoin))
        slugs << helpSlug(part);
    return slugs.join(QLatin1Char('/'));
}

std::vector<const HelpNode*> HelpNode::flattened() const {
    std::vector<const HelpNode*> out;
    appendFlattened(*this, out);
    return out;
}

bool HelpNode::hasTextSomewhere() const {
    if (!blocks.empty()) return true;
    for (const auto& child : children)
        if (child->hasTextSomewhere()) return true;
    return false;
}

QString HelpOutlineProblem::toString() const {
    // Message and text go in with one arg() call, so a "%3" inside the message is not mistaken for
    // a placeholder.
    return QStringLiteral("Zeile %1: %2  (%3)").arg(line).arg(message, text);
}

std::vector<const HelpNode*> HelpOutline::allNodes() const {
    std::vector<const HelpNode*> out;
    for (const auto& root : roots)
        appendFlattened(*root, out);
    return out;
}

std::vector<HelpSearchHit> HelpOutline::search(const QString& query) const {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return {};
    // An outline put together by hand is folded for this search only.
    std::vector<HelpFoldedTopic> foldedNow;
    // A filled `folded` is used as it stands. Whoever changes topics after parsing must fold
    // again, or the search compares the old texts.
    if (folded.empty() && !roots.empty()) foldedNow = foldHelpOutline(*this);
    const std::vector<HelpFoldedTopic>& topics = folded.empty() ? foldedNow : folded;
    std::vector<HelpSearchHit> titleHits;
    std::vector<HelpSearchHit> textHits;
    for (const HelpFoldedTopic& topic : topics) {
        const HelpNode* node = topic.node;
        // A title hit skips the paragraphs, which keeps a topic from appearing in both lists.
        if (topic.title.contains(q)) {
            titleHits.push_back({node, true, node->title});
            continue;
        }
        // The folded blocks run parallel to the node's blocks, so the index of a match also finds
        // the paragraph in its original spelling for the snippet.
        for (std::size_t i = 0; i < topic.blocks.size(); ++i) {
            if (!topic.blocks[i].isNull() && topic.blocks[i].contains(q)) {
                textHits.push_back({node, false, node->blocks[i].text});
                break;
            }
        }
    }
    titleHits.insert(titleHits.end(), textHits.begin(), textHits.end());
    return titleHits;
}

std::vector<HelpFoldedTopic> foldHelpOutline(const HelpOutline& outline) {
    std::vector<HelpFoldedTopic> out;
    for (const HelpNode* node : outline.allNodes()) {
        HelpFoldedTopic topic{node, node->title.toLower(), {}};
        topic.blocks.reserve(node->blocks.size());
        // A picture gets a null entry instead of being left out; otherwise the indexes of later
        // paragraphs would no longer match node->blocks.
        for (const HelpBlock& block : node->blocks)
            topic.blocks.push_back(block.isImage() ? QString() : block.text.toLower());
        out.push_back(std::move(topic));
    }
    return out;
}

// Works out the id of one topic after another until one is equal, case included. Of two topics
// with the same id the later one cannot be reached this way.
const HelpNode* HelpOutline::find(const QString& id) const {
    for (const HelpNode* node : allNodes())
        if (node->id() == id) return node;
    return nullptr;
}

QString helpproblem::levelJump(int previous, int depth) {
    return QStringLiteral("Ebenensprung %1 -> %2 (es fehlt ein Zwischen-Ast)").arg(previous).arg(depth);
}

HelpOutline parseHelpOutline(const QString& text) {
    // Matched after the "- " has been cut off. A name is required, so "- bild:" alone stays an
    // ordinary paragraph.
    static const QRegularExpression imageLine(QStringLiteral("^bild:\\s*(\\S.*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Matches just at the end of the line and allows no blanks in the id, so "{#a b}" remains part
    // of the title.
    static const QRegularExpression explicitId(QStringLiteral("\\s*\\{#([^}\\s]+)\\}$"));

    HelpOutline outline;
    std::vector<HelpNode*> stack; // the path of the most recent topic, indexed by depth
    int previousDepth = -1;
    // Empty parts are kept, so the index plus one is the true line number even after blank lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = i + 1;
        if (line.trimmed().isEmpty()) continue;
        int depth = leadingTabs(line);
        const QString rest = line.mid(depth);
        const QString content = rest.trimmed();
        // The line is reported but still parsed, at the depth its TABs alone give.
        if (!rest.isEmpty() && rest[0].isSpace())
            outline.problems.push_back({number, helpproblem::spaceIndent, content});
        // A topic may lie at most one level below the previous one. After a chapter (depth 0) a
        // line with three TABs is reported and treated as depth 1. Without this limit the stack
        // would be indexed past its end.
        if (depth > previousDepth + 1) {
            outline.problems.push_back({number, helpproblem::levelJump(previousDepth, depth), content});
            depth = previousDepth + 1;
        }
        if (content.startsWith(QStringLiteral("- "))) {
            const QString paragraph = content.mid(2).trimmed();
            if (depth == 0) {
                outline.problems.push_back({number, helpproblem::textAtChapterLevel, paragraph});
                continue;
            }
            // The depth is now between 1 and previousDepth + 1, and the stack holds previousDepth
            // + 1 topics, so this entry exists. A paragraph with fewer TABs than the last topic
            // goes to one of its ancestors.
            HelpNode* owner = stack[depth - 1];
            const QRegularExpressionMatch image = imageLine.match(paragraph);
            if (image.hasMatch()) {
                const QString fileName = image.captured(1).trimmed();
                if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
                    outline.problems.push_back({number, helpproblem::imageWithPath, fileName});
                } else {
                    owner->blocks.push_back({HelpBlock::Kind::image, fileName});
                }
            } else {
                owner->blocks.push_back({HelpBlock::Kind::text, paragraph});
            }
            continue;
        }
        auto node = std::make_shared<HelpNode>();
        node->depth = depth;
        const QRegularExpressionMatch id = explicitId.match(content);
        // The match includes the blanks before the brace: "Tonart {#song-header/tonart}" gives the
        // title "Tonart" and the id "song-header/tonart".
        if (id.hasMatch()) {
            node->explicitId = id.captured(1);
            node->title = content.left(id.capturedStart()).trimmed();
        } else {
            node->title = content;
        }
        // Reads just the ancestors below `depth`; deeper entries left from the previous topic are
        // still on the stack here.
        QStringList titles;
        for (int d = 0; d < depth; ++d)
            titles << stack[d]->title;
        titles << node->title;
        node->path = titles.join(kPathJoin);
        // Taken before the shared pointer is moved away. The node itself stays put on the heap
        // when the vectors grow, so the stack's pointers remain valid.
        HelpNode* raw = node.get();
        if (depth == 0) {
            outline.roots.push_back(std::move(node));
        } else {
            stack[depth - 1]->children.push_back(std::move(node));
        }
        // Closes the topics at this depth and below. With depths 0, 1, 2 open, a new topic at
        // depth 1 cuts the stack to one entry and becomes the second.
        stack.resize(depth);
        stack.push_back(raw);
        previousDepth = depth;
    }
    // Has to come last, when the tree is complete. The folded topics point at heap nodes, so
    // returning the outline does not disturb them.
    outline.folded = foldHelpOutline(outline);
    return outline;
}

QString helpSlug(const QString& part) {
    QString s = part.trimmed().toLower();
    if (s.isEmpty()) return {};
    if (hasSlugLetter(s)) {
        static const QRegularExpression blanksAndSlashes(QStringLiteral("[\\s/]+"));
        static const QRegularExpression others(QStringLiteral("[^a-zA-Z0-9_äöüß.+\\-]"));
        static const QRegularExpression hyphens(QStringLiteral("-+"));
        // Blanks and slashes must become hyphens before the other signs are removed, or words
        // would run together. Removal can leave hyphens side by side: "a & b" turns into "a-&-b",
        // then "a--b", and the last step makes it "a-b". At most one hyphen is then left at either
        // end.
        s.replace(blanksAndSlashes, QStringLiteral("-"));
        s.remove(others);
        s.replace(hyphens, QStringLiteral("-"));
        if (s.startsWith(QLatin1Char('-'))) s.remove(0, 1);
        if (s.endsWith(QLatin1Char('-'))) s.chop(1);
        return s.isEmpty() ? QStringLiteral("x") : s;
    }
    // A part made of signs is spelled out one by one: "+/-" becomes "plus-slash-minus".
    s.remove(QLatin1Char(' '));
    QStringList words;
    for (QChar c : s)
        words << symbolWord(c.unicode());
    return words.join(QLatin1Char('-'));
}

QString helpKeysForPlatform(const QString& text, AppLanguage language, bool isMac) {
    if (isMac) return text;
    const bool german = language == AppLanguage::de;
    const QString control = german ? QStringLiteral("Strg") : QStringLiteral("Ctrl");
    const QString shift = german ? QStringLiteral("Umschalt") : QStringLiteral("Shift");
    // A span cannot cross a line end, so a lone backtick does not pair with one in another line.
    static const QRegularExpression span(QStringLiteral("`[^`\\n]*`"));
    static const QRegularExpression keys(QStringLiteral("([⌃⌥⇧⌘]+)(?: ?([^\\s`⌃⌥⇧⌘]+))?"));

    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype done = 0;
    auto spans = span.globalMatch(text);
    while (spans.hasNext()) {
        const QRegularExpressionMatch m = spans.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        QString inner = m.captured(0);
        // Done before the key runs are matched, so that "⌘⌫" is read as a modifier with the key
        // "Backspace" and becomes "Ctrl+Backspace". It changes the length, which is why innerDone
        // counts in `inner` and not in `text`.
        inner.replace(QStringLiteral("⌫"), QStringLiteral("Backspace"));
        QString rewritten;
        qsizetype innerDone = 0;
        auto runs = keys.globalMatch(inner);
        while (runs.hasNext()) {
            const QRegularExpressionMatch run = runs.next();
            rewritten += QStringView(inner).mid(innerDone, run.capturedStart() - innerDone);
            const QString glyphs = run.captured(1);
            QStringList parts;
            // Both glyphs stand for the one control key, so "⌃⌘F" becomes "Ctrl+F". The order of
            // the parts is fixed whatever the order of the glyphs.
            if (glyphs.contains(QStringLiteral("⌘")) || glyphs.contains(QStringLiteral("⌃")))
                parts << control;
            if (glyphs.contains(QStringLiteral("⌥"))) parts << QStringLiteral("Alt");
            if (glyphs.contains(QStringLiteral("⇧"))) parts << shift;
            // A modifier without a key adds no empty part, so "⌘" alone gives "Ctrl" without a
            // trailing "+".
            if (run.capturedLength(2) > 0) parts << run.captured(2);
            rewritten += parts.join(QLatin1Char('+'));
            innerDone = run.capturedEnd();
        }
        rewritten += QStringView(inner).mid(innerDone);
        out += rewritten;
        done = m.capturedEnd();
    }
    out += QStringView(text).mid(done);

    static const QRegularExpression cmd(QStringLiteral("\\bCmd\\b"));
    out.replace(cmd, control);
    // The German text may also spell the keys as English words; these are replaced outside
    // backticks too.
    if (german) {
        static const QRegularExpression ctrl(QStringLiteral("\\bCtrl\\b"));
        static const QRegularExpression shiftWord(QStringLiteral("\\bShift\\b"));
        out.replace(ctrl, control);
        out.replace(shiftWord, shift);
    }
    return out;
}

QString helpShownText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('`'));
    QString shown;
    for (int i = 0; i < parts.size(); ++i) {
        // Parts with an odd index follow an opening backtick. If the last part has an odd index,
        // its backtick has no partner: "a `b` c ` d" splits into four parts, and the one before "
        // d" is put back.
        const bool unpaired = i % 2 == 1 && i + 1 == parts.size();
        if (unpaired) shown += QLatin1Char('`');
        shown += parts[i];
    }
    return shown;
}

} // namespace cv
