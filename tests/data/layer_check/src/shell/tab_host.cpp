#include "page/page_sheet.h"
