#pragma once
// The platform's bookmark service: an opaque token for a file or folder that resolves back to its
// path later, and access started and stopped around each use. A macOS build puts security-scoped
// bookmarks behind this interface; PathBookmarkService is the stand-in where there is no sandbox.

#include <QHash>
#include <QString>
#include <optional>
#include <variant>

namespace cv {

// The platform's error text.
struct PlatformError {
    QString text;
};
// A value or the platform's error.
template <typename T> using PlatformResult = std::variant<T, PlatformError>;

class BookmarkService {
  public:
    virtual ~BookmarkService() = default;
    // Fails when the path is not absolute or nothing exists there.
    virtual PlatformResult<QString> create(const QString& absolutePath, bool isDirectory) = 0;
    // The path the token stands for; fails for a token that is not one or whose target is gone.
    virtual PlatformResult<QString> resolve(const QString& bookmark) = 0;
    // Whether access was granted.
    virtual PlatformResult<bool> startAccessing(const QString& absolutePath) = 0;
    // None when stopped, else the error.
    virtual std::optional<PlatformError> stopAccessing(const QString& absolutePath) = 0;
};

// Tokens that carry the path itself ("cvbm1:" and the path's UTF-8 in base64url); access is always
// granted. Counts open accesses per path so that tests see every start matched by a stop.
class PathBookmarkService final : public BookmarkService {
  public:
    PlatformResult<QString> create(const QString& absolutePath, bool isDirectory) override;
    PlatformResult<QString> resolve(const QString& bookmark) override;
    PlatformResult<bool> startAccessing(const QString& absolutePath) override;
    std::optional<PlatformError> stopAccessing(const QString& absolutePath) override;

    int openAccessCount() const;

  private:
    QHash<QString, int> access_;
};

} // namespace cv
