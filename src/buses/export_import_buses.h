#pragma once
// A tab's export and import requests (PDF, MusicXML out, MusicXML in), one slot each. The page
// copies the request, clears it with consume() (never notifying) and then runs the export or import.

#include "buses/request_bus.h"

#include <QString>

namespace cv {

enum class PdfExportAction { exportPdf };

class PdfExportBus : public OneSlotBus<PdfExportAction> {
  public:
    using OneSlotBus::OneSlotBus;
    void requestExport() { request(PdfExportAction::exportPdf); }
    void consume() { take(); }
};

class MusicXmlExportBus : public OneSlotBus<bool> {
  public:
    using OneSlotBus::OneSlotBus;
    bool isPending() const { return pending_.value_or(false); }
    void requestExport() { request(true); }
    void consume() { take(); }
};

class MusicXmlImportBus : public OneSlotBus<QString> {
  public:
    using OneSlotBus::OneSlotBus;
    // The path exactly as the open dialog returned it.
    void requestImport(const QString& path) { request(path); }
    void consume() { take(); }
};

} // namespace cv
