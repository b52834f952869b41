#pragma once
// The user's standard folders, behind an interface so tests point them at temporary folders.

#include <QString>

namespace cv {

class StandardFolders {
  public:
    virtual ~StandardFolders() = default;
    virtual QString documentsDir() const = 0;
    // The application's private support folder (not created here).
    virtual QString appSupportDir() const = 0;
};

class QtStandardFolders final : public StandardFolders {
  public:
    QString documentsDir() const override;
    QString appSupportDir() const override;
};

class FixedStandardFolders final : public StandardFolders {
  public:
    FixedStandardFolders(QString documentsDir, QString appSupportDir)
        : documents_(std::move(documentsDir)), appSupport_(std::move(appSupportDir)) {}
    QString documentsDir() const override { return documents_; }
    QString appSupportDir() const override { return appSupport_; }

  private:
    QString documents_;
    QString appSupport_;
};

} // namespace cv
