#pragma once
// A PDF of A4 sheet pages written with libharu: per page a header band, one JPEG image filling
// the image band and a footer band, every text in the IBM Plex Sans faces embedded as TrueType,
// with the fallback fonts the sheet's own texts take for characters those faces lack. Kept in
// memory until bytes() hands the finished file out.

#include "export/pdf_layout.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cv {

// libharu refused something (a font that does not load, a broken JPEG, no memory); the text says
// what and carries libharu's error code.
class PdfWriteError : public std::runtime_error {
  public:
    explicit PdfWriteError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// The three faces, as font files.
struct PdfFontFiles {
    QString regular;
    QString semiBold;
    QString italic;
    // Folders searched for the TrueType files of fallback fonts.
    QStringList fallbackFolders;
    // The faces of IBM Plex Sans as the build fetches them into `folder`; fallbacks from that
    // folder and the system's font folders.
    static PdfFontFiles plexSansIn(const QString& folder);
};

// The footer's items from left to right; an empty middle item is left out.
struct PdfFooterText {
    QString left;   // date and base name, 9 pt, grey 0.333
    QString middle; // product text, 8 pt, grey 0.6
    QString right;  // page label, 9 pt, grey 0.333
};

class PdfSheetDocument {
  public:
    // A document with `title` as its title. Throws PdfWriteError when a font cannot be loaded.
    PdfSheetDocument(const QString& title, const PdfFontFiles& fonts);
    ~PdfSheetDocument();
    PdfSheetDocument(const PdfSheetDocument&) = delete;
    PdfSheetDocument& operator=(const PdfSheetDocument&) = delete;

    // One more page. Throws PdfWriteError.
    void addPage(const QByteArray& jpeg, const std::optional<PdfHeaderText>& header,
                 const PdfFooterText& footer);
    int pageCount() const { return pages_; }
    // The whole file. Throws PdfWriteError.
    QByteArray bytes();

  private:
    struct Doc;
    void check(bool ok, const char* what) const;

    std::unique_ptr<Doc> doc_;
    int pages_ = 0;
};

} // namespace cv
