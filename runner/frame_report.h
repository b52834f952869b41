#pragma once
// Start-up figures for the start-time benchmark: with CV_FRAME_REPORT set in the environment, the
// program prints one line on standard error once the window has painted its first frame, one once
// the sheet of a tab has painted a page (still under the splash screen), and one once the sheet
// paints with the splash screen gone, so the user sees the page; each with the resident memory at
// that moment: "[FrameReport] first-frame rss-kb=<n>", "[FrameReport] sheet-frame rss-kb=<n>" and
// "[FrameReport] page-visible rss-kb=<n>".

class QWidget;

namespace cv {

void installFrameReportWhenAsked(QWidget* window);

} // namespace cv
