# The layers of src/ from the bottom up, one level per entry. A layer's files include headers of
# their own layer and of the levels below it only; layers that share a level are peers and include
# nothing of each other. The build adds the layers in this order and cmake/check_layers.cmake
# enforces it. A sub-folder that is not listed belongs to the layer above it (i18n/texts to i18n).
#
# Worked out from the design's list and the includes that exist: embed sits on platform and io uses
# its channels; io comes before export, which writes through it, and the PDF writer stands on
# export's page rules; the design's one level of shared controls is split because widgets draw with
# the theme and the catalogue's texts, while theme and i18n stay peers; the painters and the
# interaction decisions both stand on the engraving geometry and know nothing of each other; the
# desktop implementations of platform are linked by the application alone, so they sit right below it.
set(CV_LAYER_ORDER
  "platform"
  "embed"
  "model"
  "settings"
  "io"
  "export"
  "export/pdf"
  "audio/playback"
  "audio"
  "buses"
  "theme i18n"
  "widgets"
  "sheet/edit"
  "sheet/engrave"
  "sheet/engrave/paint sheet/interaction"
  "dialogs"
  "page"
  "shell"
  "platform/desktop"
  "app"
)

# Headers that only their own implementation includes (x.h: x.cpp and x_*.cpp beside it), anywhere in
# the checkout (src, tests, bench, fuzz): the page's controller is reached through its interfaces
# (page/hosted_page.h for the workspace, page/page_context.h for the page's parts, page/page_parts.h
# for the page's tests).
set(CV_FOLDER_PRIVATE_HEADERS
  page/page_sheet.h
)
