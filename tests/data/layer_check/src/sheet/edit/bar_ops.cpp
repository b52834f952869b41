// An editing operation that reaches up to the views and the frame (once relative to this folder).
#include "../../shell/app_frame.h"
#include "model/song.h"
#include "page/page_view.h"
